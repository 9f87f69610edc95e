/*
 * Builds and splits integers byte by byte, lowest byte first, so the result depends on neither the
 * host's byte order nor the pointer's alignment.
 */
#pragma once

#include <cstdint>

namespace yammo {

// The byte order of every field in a RIFF file.
inline std::uint32_t get_u32(const std::uint8_t* p) {
    // Each byte is widened before its shift, since p[3] << 24 as an int could reach the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
inline std::int16_t get_i16(const std::uint8_t* p) {
    // Bytes FE FF give 0xFFFE, which is -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}
inline void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        p[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}
inline void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace yammo
