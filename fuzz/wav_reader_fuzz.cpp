// Feeds arbitrary bytes to the reader the program uses, the RIFF WAVE one and libsndfile for every
// other container, from a file and from a stream that can only go forward: it may refuse a file,
// never crash or hang on one. For RIFF WAVE bytes every way of reading must decode the same pairs:
// the whole record exported, the streaming reader over the file, and the same over a pipe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "audio/WavFileForIO.h"
#include "audio/input_source.h"
#include "audio/source.h"
#include "error.h"

using namespace yammo;

namespace {

bool same(const sample& a, const sample& b) {
    if (a.getLength() != b.getLength()) {
        return false;
    }
    for (int i = 0; i < a.getLength(); ++i) {
        if (a.getLeft(i) != b.getLeft(i) || a.getRight(i) != b.getRight(i)) {
            return false;
        }
    }
    return true;
}

// Decodes `bytes` one way; false when the reader refuses them, with its reason in `why`.
template <class Read>
bool decode(const std::string& bytes, sample& pairs, Read read, std::string* why = nullptr) {
    try {
        std::istringstream in(bytes);
        read(in, pairs);
        return true;
    } catch (const yammo_error& e) {
        if (why != nullptr) {
            *why = e.what();
        }
        return false;
    }
}

// `bytes` as a stream read with read(), forward only, keeping no more than its first 16 bytes.
input_source as_a_pipe(const std::string& bytes) {
    const int fd = memfd_create("fuzz", MFD_CLOEXEC);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        std::abort();
    }
    return input_source(fd, true, false, 0, "fuzz.wav", 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sample streamed;
    const bool streamed_ok = decode(bytes, streamed, [size](std::istream& in, sample& s) {
        read_recording_pairs(in, size, "fuzz.wav", s);
    });
    sample arrived;
    std::string refused;
    const bool arrived_ok = decode(
        bytes, arrived,
        [&bytes](std::istream&, sample& s) {
            input_source pipe = as_a_pipe(bytes);
            read_recording_pairs(pipe, "fuzz.wav", s);
        },
        &refused);
    if (container_of(bytes) != container::riff_wave) {
        return 0; // other containers: libsndfile's, only read
    }
    sample whole;
    const bool whole_ok = decode(bytes, whole, [size](std::istream& in, sample& s) {
        WavFileForIO f;
        f.setPath("fuzz.wav");
        f.read_from(in, size);
        f.export_sample(s);
    });
    if (whole_ok != streamed_ok || (whole_ok && !same(whole, streamed))) {
        std::abort(); // the two readers of a file disagree
    }
    // A pipe differs from the file in two ways only: a data chunk of size 0 runs to the end of the
    // stream, and a fmt chunk after the data cannot be gone back to.
    const bool went_back = refused.find("cannot go back") != std::string::npos;
    if (streamed_ok && !arrived_ok && !went_back) {
        std::abort();
    }
    if (!streamed_ok && arrived_ok) {
        std::abort();
    }
    if (streamed_ok && arrived_ok && streamed.getLength() > 0 && !same(streamed, arrived)) {
        std::abort();
    }
    return 0;
}
