/*
 * Builds WAV files in memory as byte strings, with sizes and tags that a test may set to disagree
 * with the data. Integers are written low byte first by shifting, so the result does not depend on
 * the machine's byte order. The build step joins the format chunk, the caller's extra chunks and
 * the data chunk, then puts the RIFF header with their total size in front.
 */
#include "support/wav_bytes.h"

namespace yammo {

std::string le16(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string le32(std::uint32_t v) {
    return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}

std::string riff_chunk(const std::string& id, const std::string& body) {
    std::string c = id + le32(static_cast<std::uint32_t>(body.size())) + body;
    // The size field keeps the unpadded length: a body of 3 bytes says 3 and takes up 4.
    if (body.size() % 2 != 0) {
        c += '\0';
    }
    return c;
}

std::string pcm(const std::vector<std::int64_t>& values, int bytes) {
    std::string s;
    for (std::int64_t v : values) {
        // The unsigned cast makes the shift well defined for negative samples: -2 in 2 bytes gives
        // FE FF.
        for (int k = 0; k < bytes; ++k) {
            s += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * k)) & 0xFF);
        }
    }
    return s;
}

std::string wav_bytes::build() const {
    const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
    std::string fmt = le16(extensible ? 0xFFFE : format_tag) + le16(channels) + le32(sample_rate) +
                      le32(sample_rate * block) + le16(block) + le16(bits);
    // The 22 counts the bytes after itself: 2 + 4 + 2 + 14. The GUID's tail needs its explicit
    // length, as a plain literal would stop at its first zero byte.
    if (extensible) {
        // cbSize, valid bits, channel mask, then the subformat GUID that starts with the tag.
        fmt += le16(22) + le16(bits) + le32(3) + le16(format_tag) +
               std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string data_chunk = "data" +
                             le32(claimed_data >= 0 ? static_cast<std::uint32_t>(claimed_data)
                                                    : static_cast<std::uint32_t>(data.size())) +
                             data;
    // A claimed size gets no pad byte, so the file ends exactly where the given data does.
    if (claimed_data < 0 && data.size() % 2 != 0) {
        data_chunk += '\0';
    }
    const std::string body = "WAVE" + riff_chunk("fmt ", fmt) + before_data + data_chunk;
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

} // namespace yammo
