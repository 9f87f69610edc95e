// Feeds arbitrary bytes to the reader the program uses, the RIFF WAVE one and libsndfile for every
// other container: it may refuse a file, never crash or hang on one. For RIFF WAVE bytes the streaming
// reader must also decode exactly what reading the whole record and exporting it gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "audio/WavFileForIO.h"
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

} // namespace

// Decodes `bytes` one way; false when the reader refuses them.
template <class Read> bool decode(const std::string& bytes, sample& pairs, Read read) {
    try {
        std::istringstream in(bytes);
        WavFileForIO file;
        file.setPath("fuzz.wav");
        read(file, in, pairs);
        return true;
    } catch (const yammo_error&) {
        return false;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sample streamed;
    const bool streamed_ok = decode(bytes, streamed, [size](WavFileForIO& f, std::istream& in, sample& s) {
        f.read_pairs_from(in, size, s);
    });
    if (size >= 12 && (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)) {
        return 0; // only the streaming reader takes other containers
    }
    sample whole;
    const bool whole_ok = decode(bytes, whole, [size](WavFileForIO& f, std::istream& in, sample& s) {
        f.read_from(in, size);
        f.export_sample(s);
    });
    if (whole_ok != streamed_ok || (whole_ok && !same(whole, streamed))) {
        std::abort(); // the two readers disagree
    }
    return 0;
}
