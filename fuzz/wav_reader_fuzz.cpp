// Feeds arbitrary bytes to the WAV reader and decoder: they may refuse a file, never crash on one,
// and the streaming reader must decode exactly what reading the whole record and exporting it gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "audio/WavFileForIO.h"
#include "error.h"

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sample whole;
    bool whole_ok = true;
    try {
        std::istringstream in(bytes);
        WavFileForIO file;
        file.setPath("fuzz.wav");
        file.read_from(in, size);
        file.export_sample(whole);
    } catch (const yammo_error&) {
        whole_ok = false;
    }
    sample streamed;
    bool streamed_ok = true;
    try {
        std::istringstream in(bytes);
        WavFileForIO file;
        file.setPath("fuzz.wav");
        file.read_pairs_from(in, size, streamed);
    } catch (const yammo_error&) {
        streamed_ok = false;
    }
    if (whole_ok != streamed_ok || (whole_ok && !same(whole, streamed))) {
        std::abort(); // the two readers disagree
    }
    return 0;
}
