#pragma once

#include <cstdint>

namespace yammo {

// Pairs a second: what every output is made at, and what every length is counted in once a recording has
// been analysed. A recording is analysed at its own rate, and every length its analysis takes from this
// one is scaled to that rate by pairs_at, which leaves it as it is at 44100.
constexpr int SAMPLE_RATE = 44100;

// A length in pairs as seconds; milliseconds as whole pairs, within the milliseconds asked.
constexpr double seconds_of(std::int64_t pairs, int rate = SAMPLE_RATE) {
    return static_cast<double>(pairs) / rate;
}
constexpr int pairs_of_ms(int ms, int rate = SAMPLE_RATE) {
    return static_cast<int>(static_cast<std::int64_t>(ms) * rate / 1000);
}

// `pairs` at 44100 as as long a time at `rate`, to the nearest pair; the same `pairs` at 44100.
constexpr int pairs_at(int pairs, int rate) {
    return rate == SAMPLE_RATE
               ? pairs
               : static_cast<int>((static_cast<std::int64_t>(pairs) * rate + SAMPLE_RATE / 2) / SAMPLE_RATE);
}

// A place among `rate` pairs a second as the place at 44100 that lies nearest it in time (half up, so
// that a recording's length becomes as many pairs as converting it makes), and back.
constexpr std::int64_t place_at_44100(std::int64_t pair, int rate) {
    return rate == SAMPLE_RATE ? pair : (2 * pair * SAMPLE_RATE + rate) / (2 * std::int64_t{rate});
}
constexpr std::int64_t place_at_rate(std::int64_t pair_at_44100, int rate) {
    return rate == SAMPLE_RATE ? pair_at_44100 : (pair_at_44100 * rate + SAMPLE_RATE / 2) / SAMPLE_RATE;
}

} // namespace yammo
