#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yammo {

// A WAV file built byte by byte, for tests of what real recorders and editors write.
struct wav_bytes {
    std::uint16_t format_tag = 1;
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 44100;
    std::uint16_t bits = 16;
    bool extensible = false;        // WAVE_FORMAT_EXTENSIBLE with format_tag as its subformat
    std::string before_data;        // whole chunks between fmt and data, e.g. from riff_chunk()
    std::string data;               // the data chunk's bytes
    std::int64_t claimed_data = -1; // the data size to write, when it should differ from data.size()

    std::string build() const;
};

std::string le16(std::uint16_t v);
std::string le32(std::uint32_t v);
std::string riff_chunk(const std::string& id, const std::string& body); // padded to even

// Samples as little-endian integers of `bytes` bytes each (the low bytes of the value).
std::string pcm(const std::vector<std::int64_t>& values, int bytes);

} // namespace yammo
