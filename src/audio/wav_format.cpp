/*
 * Judges whether a WAV encoding can be read and turns its bytes into 16-bit stereo pairs. The
 * check comes first: unsupported_reason() gives an empty string for the formats that
 * decode_frames() can handle, and the decoder does not test them again. Two loops serve 16-bit PCM
 * in stereo and mono; other formats go value by value through sample_at().
 */
#include "audio/wav_format.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "audio/clamp16.h"
#include "audio/little_endian.h"
#include "audio/sample_rate.h"

namespace yammo {

namespace {

std::string tag_text(std::uint16_t tag) {
    std::ostringstream s;
    s << "format tag 0x" << std::hex << std::setw(4) << std::setfill('0') << std::uppercase << tag;
    switch (tag) {
    case 0x0002:
        s << ", ADPCM";
        break;
    case 0x0011:
        s << ", IMA ADPCM";
        break;
    case 0x0031:
        s << ", GSM 6.10";
        break;
    case 0x0050:
        s << ", MPEG";
        break;
    case 0x0055:
        s << ", MPEG layer 3";
        break;
    default:
        break;
    }
    return s.str();
}

std::size_t sample_bytes(const wav_format& f) {
    return f.bits_per_sample / 8U;
}

// ITU-T G.711 expansions.
std::int16_t alaw(std::uint8_t a) {
    // A-law is stored with every other bit inverted. With that undone, bit 7 set means positive,
    // bits 4 to 6 are the segment and the low four the step within it: 0xD5 becomes 0x80, segment
    // 0, and gives 8.
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    if (seg == 0) {
        t += 8;
    } else {
        // 0x108 is the segment's implied leading bit, 0x100, plus half a step, 8. For 0xAA, which
        // becomes 0xFF, this is (240 + 264) << 6 = 32256.
        t = (t + 0x108) << (seg - 1);
    }
    return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

std::int16_t mulaw(std::uint8_t u) {
    // µ-law is stored with all its bits inverted. The bias 0x84 goes in before the shift and comes
    // off after it: 0xFF gives 0, and 0x00 gives 132 - (252 << 7) = -32124.
    u = static_cast<std::uint8_t>(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<std::int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

std::int32_t sample_at(const wav_format& f, const std::uint8_t* p) {
    switch (f.format_tag) {
    case format_pcm:
        switch (f.bits_per_sample) {
        case 8:
            // 8-bit WAV data is unsigned around 128: 0 gives -32768, 128 gives 0 and 255 gives
            // 32512.
            return (p[0] - 128) * 256;
        case 16:
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
        case 24: // the top two of three bytes
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[1] | p[2] << 8));
        default: // 32: the top two of four bytes
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2] | p[3] << 8));
        }
    case format_float:
        if (f.bits_per_sample == 32) {
            float v = 0;
            const std::uint32_t bits = get_u32(p);
            std::memcpy(&v, &bits, 4);
            // 1.0 scales to 32768, one more than 16 bits hold, hence the clamp.
            return clamp16(v * 32768.0);
        } else {
            // The low word comes first in the file, so the high one is at p + 4.
            const std::uint64_t bits = std::uint64_t{get_u32(p + 4)} << 32 | get_u32(p);
            double v = 0;
            std::memcpy(&v, &bits, 8);
            return clamp16(v * 32768.0);
        }
    case format_alaw:
        return alaw(p[0]);
    default: // µ-law
        return mulaw(p[0]);
    }
}

} // namespace

// The division is between integers: 44100 / 256 + 1 makes 173 Hz the lowest rate accepted, and the
// highest is 11289600 Hz. The range test is negated so that a NaN, which fails both comparisons,
// is refused as well.
std::string rate_reason(double rate) {
    if (rate == 0) {
        return "a sample rate of 0";
    }
    // The resampler converts by a factor of at most 256 either way.
    if (!(rate >= SAMPLE_RATE / 256 + 1 && rate <= SAMPLE_RATE * 256.0)) {
        std::ostringstream text;
        // Whole rates are written digit by digit; the stream's six significant digits would turn
        // 20000000 into 2e+07.
        if (rate == std::floor(rate) && rate < 1e15) {
            text << static_cast<long long>(rate);
        } else {
            text << std::setprecision(6) << rate;
        }
        return "a sample rate of " + text.str() + " Hz, too far from " + std::to_string(SAMPLE_RATE) +
               " Hz to convert";
    }
    return "";
}

// The widths accepted here must match the cases of sample_at(), whose last branches take 32-bit
// PCM, 64-bit float and µ-law without checking. Refusing zero channels also keeps frame_bytes()
// from being 0, which later code divides by.
std::string unsupported_reason(const wav_format& f) {
    if (f.channels == 0) {
        return "zero channels";
    }
    if (std::string reason = rate_reason(f.sample_rate); !reason.empty()) {
        return reason;
    }
    const auto bits = f.bits_per_sample;
    switch (f.format_tag) {
    case format_pcm:
        if (bits == 8 || bits == 16 || bits == 24 || bits == 32) {
            return "";
        }
        return "unsupported encoding: " + std::to_string(bits) + "-bit PCM";
    case format_float:
        if (bits == 32 || bits == 64) {
            return "";
        }
        return "unsupported encoding: " + std::to_string(bits) + "-bit float";
    case format_alaw:
    case format_mulaw:
        if (bits == 8) {
            return "";
        }
        return "unsupported encoding: " + std::to_string(bits) + "-bit " +
               (f.format_tag == format_alaw ? "A-law" : "µ-law");
    default:
        return "unsupported encoding: " + tag_text(f.format_tag);
    }
}

std::size_t frame_bytes(const wav_format& f) {
    return f.channels * sample_bytes(f);
}

void decode_frames(const wav_format& f, std::span<const std::uint8_t> data, sample& destination) {
    const std::size_t frame = frame_bytes(f);
    if (f.format_tag == format_pcm && f.channels == 2 && f.bits_per_sample == 16) {
        // The common case, kept to one tight loop.
        const std::size_t n = data.size() / 4;
        sample::value* to = destination.grow(n);
        const std::uint8_t* p = data.data();
        for (std::size_t k = 0; k < 2 * n; ++k, p += 2) {
            to[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
        }
        return;
    }
    // For one channel the offset is 0, so both sides decode the same bytes.
    const std::size_t second = f.channels > 1 ? sample_bytes(f) : 0;
    // Rounds down, so an incomplete frame at the end is ignored: 10 bytes of 4-byte frames make 2.
    const std::size_t frames = data.size() / frame;
    sample::value* to = destination.grow(frames);
    const std::uint8_t* p = data.data();
    if (f.format_tag == format_pcm && f.channels == 1 && f.bits_per_sample == 16) {
        // A mono file at another rate, read as it is: as common, and as tight.
        for (std::size_t k = 0; k < frames; ++k, p += 2) {
            to[2 * k] = to[2 * k + 1] =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
        }
        return;
    }
    for (std::size_t k = 0; k < frames; ++k, p += frame) {
        to[2 * k] = static_cast<sample::value>(sample_at(f, p));
        to[2 * k + 1] = static_cast<sample::value>(sample_at(f, p + second));
    }
}

} // namespace yammo
