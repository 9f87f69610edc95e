#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "audio/sample_rate.h"

namespace yammo {
// Every position in the analysis is a 32-bit count of pairs at 44100 a second: about 13 hours.
constexpr double longest_recording_pairs = std::numeric_limits<std::int32_t>::max() - double{SAMPLE_RATE};

// Why a recording of `pairs` pairs (at 44100 a second) cannot be taken, for a message.
inline std::string too_long_reason(double pairs) {
    return "too long: " + std::to_string(static_cast<long long>(pairs / SAMPLE_RATE / 3600)) +
           " hours of audio; yammo takes recordings of up to " +
           std::to_string(static_cast<long long>(longest_recording_pairs / SAMPLE_RATE / 3600)) + " hours";
}

} // namespace yammo
