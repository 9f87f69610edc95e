#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audio/sample.h"

namespace yammo {

// How the data bytes of a WAV file encode their samples, as its fmt chunk says.
struct wav_format {
    std::uint16_t format_tag = 0; // after resolving WAVE_FORMAT_EXTENSIBLE to its subformat
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::uint16_t bits_per_sample = 0;
};

constexpr std::uint16_t format_pcm = 0x0001;
constexpr std::uint16_t format_float = 0x0003;
constexpr std::uint16_t format_alaw = 0x0006;
constexpr std::uint16_t format_mulaw = 0x0007;
constexpr std::uint16_t format_extensible = 0xFFFE;

// Empty when a recording at `rate` can be converted to 44100; otherwise why not, for a message. Every
// container's reader asks it.
std::string rate_reason(double rate);

// Empty when the data can be decoded; otherwise why not, for a message.
std::string unsupported_reason(const wav_format& format);

// Bytes from one frame (all channels of one instant) to the next.
std::size_t frame_bytes(const wav_format& format);

// Decodes whole frames into 16-bit pairs: one channel goes to both sides, beyond two only the first two
// count. Float is scaled to 16 bits and clipped. The format must be supported.
void decode_frames(const wav_format& format, std::span<const std::uint8_t> data, sample& destination);

} // namespace yammo
