#pragma once

#include <cstdint>

namespace yammo {

// Pairs a second: every recording is held at this rate, whatever its file's, and every output is made at it.
constexpr int SAMPLE_RATE = 44100;

// A length in pairs as seconds; milliseconds as whole pairs, within the milliseconds asked.
constexpr double seconds_of(std::int64_t pairs) {
    return static_cast<double>(pairs) / SAMPLE_RATE;
}
constexpr int pairs_of_ms(int ms) {
    return static_cast<int>(static_cast<std::int64_t>(ms) * SAMPLE_RATE / 1000);
}

} // namespace yammo
