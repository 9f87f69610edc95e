#include "analysis/speech_band.h"

#include <algorithm>
#include <cstdlib>

#include "platform/parallel_for.h"

namespace yammo {

namespace {

// Each value is the mean of eight pairs (a box filter, about 2.8 kHz at -3 dB, that also keeps what
// lies above the quarter rate from folding back in), through two one-pole high-pass filters at about
// 220 Hz each, about 300 Hz at -3 dB together: hum at 50 Hz loses 26 dB against the voice at 1 kHz.
// Integer arithmetic throughout, so the band is the same on every machine.
// Values [first, last) of the n, from a filter started afresh `warm_up` values earlier: the filters forget
// their start within a few dozen values, so blocks filtered apart join where they meet.
template <int sign>
void filter(const sample& input, std::int16_t* out, std::size_t n, std::size_t first, std::size_t last,
            std::size_t warm_up) {
    constexpr int step = speech_band::step;
    constexpr int pole = 3; // the filters' feedback is 1 - 2^-pole
    const sample::value* values = input.pair_values();
    const auto pairs = static_cast<std::size_t>(input.getLength());
    std::int32_t group_1 = 0; // the sums of the last two groups of pairs
    std::int32_t group_2 = 0;
    std::int32_t h1 = 0;
    std::int32_t h1_before = 0;
    std::int32_t h2 = 0;
    const auto next = [&](std::int32_t group) {
        // The box of eight pairs is group + group_1; its change since the last value is group - group_2.
        h1 += (group - group_2) - (h1 >> pole);
        group_2 = group_1;
        group_1 = group;
        h2 += (h1 - h1_before) - (h2 >> pole);
        h1_before = h1;
        return static_cast<std::int16_t>(std::clamp(h2 >> 4, -32767, 32767)); // 16 values in the box
    };
    const std::size_t whole = pairs / step;
    const auto group = [&](std::size_t j) {
        const sample::value* v = values + 2 * j * step;
        return (v[0] + v[2] + v[4] + v[6]) + sign * (v[1] + v[3] + v[5] + v[7]);
    };
    for (std::size_t j = first - std::min(first, warm_up); j < first; ++j) {
        next(group(j));
    }
    for (std::size_t j = first; j < std::min(whole, last); ++j) {
        out[j] = next(group(j));
    }
    if (whole < n && last == n) {
        std::int32_t group = 0;
        for (std::size_t k = whole * step; k < pairs; ++k) {
            group += values[2 * k] + sign * values[2 * k + 1];
        }
        out[whole] = next(group);
    }
}

// How much of the signal each channel combination carries, on a sample of the groups.
std::int64_t strength(const sample& input, int sign) {
    std::int64_t sum = 0;
    const int n = input.getLength();
    const int stride = std::max(1, n / 65536);
    for (int i = 0; i < n; i += stride) {
        sum += std::abs(static_cast<std::int64_t>(input.getLeft(i)) + sign * input.getRight(i));
    }
    return sum;
}

} // namespace

int speech_band::peak(int first, int last) const {
    // In 16 bits (every value is within +-32767), so that it vectorises.
    std::int16_t loudest = 0;
    for (int j = from(first), end = to(last); j < end; ++j) {
        const std::int16_t v = values_[static_cast<std::size_t>(j)];
        loudest = std::max(loudest, static_cast<std::int16_t>(v < 0 ? -v : v));
    }
    return loudest;
}

void listen_to_speech_band(const sample& input, speech_band& band) {
    constexpr std::size_t block = std::size_t{1} << 18; // about 24 s of values
    constexpr std::size_t warm_up = 1024;               // the filters' start has died away long before
    const auto pairs = static_cast<std::size_t>(input.getLength());
    const std::size_t n = (pairs + speech_band::step - 1) / speech_band::step;
    std::int16_t* out = band.fill(n);
    const bool difference = strength(input, -1) > strength(input, +1);
    const std::size_t blocks = (n + block - 1) / block;
    // The blocks lie where they lie whatever the threads, so the band is the same on any machine.
    parallel_for(blocks, [&](std::size_t b) {
        const std::size_t first = b * block;
        const std::size_t last = std::min(n, first + block);
        if (difference) {
            filter<-1>(input, out, n, first, last, warm_up);
        } else {
            filter<+1>(input, out, n, first, last, warm_up);
        }
    });
}

int crossings_beyond(const std::int16_t* values, int from, int to, int hysteresis) {
    int i = from;
    // The side of the band the signal was last seen beyond; nothing counts until it has been on one.
    while (i < to && std::abs(static_cast<int>(values[i])) <= hysteresis) {
        ++i;
    }
    if (i >= to) {
        return 0;
    }
    bool above = values[i] > 0;
    int count = 0;
    for (; i < to; ++i) {
        const int v = values[i];
        const bool now_above = (v > hysteresis) | (above & (v >= -hysteresis));
        count += static_cast<int>(now_above != above);
        above = now_above;
    }
    return count;
}

} // namespace yammo
