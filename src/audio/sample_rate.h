#pragma once

#include <cstdint>

namespace yammo {

// Pairs a second: what every output is made at, and what every place and length is counted in. A fixed
// threshold cuts a recording at its own rate, over the pairs of the same time (place_at_rate), and gives
// its places at 44100 (place_at_44100); both leave a place at 44100 as it is.
constexpr int SAMPLE_RATE = 44100;

// A length in pairs as seconds; milliseconds as whole pairs, within the milliseconds asked.
constexpr double seconds_of(std::int64_t pairs) {
    return static_cast<double>(pairs) / SAMPLE_RATE;
}
constexpr int pairs_of_ms(int ms, int rate = SAMPLE_RATE) {
    return static_cast<int>(static_cast<std::int64_t>(ms) * rate / 1000);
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
