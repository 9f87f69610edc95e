// Feeds arbitrary bytes to the WAV reader and decoder: they may refuse a file, never crash on one.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "audio/WavFileForIO.h"
#include "error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    WavFileForIO file;
    file.setPath("fuzz.wav");
    try {
        file.read_from(in, size);
        sample pairs;
        file.export_sample(pairs);
    } catch (const yammo_error&) {
    }
    return 0;
}
