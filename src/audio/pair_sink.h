#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/clamp16.h"
#include "audio/sample.h"

namespace yammo {

// Whatever takes the output's pairs block by block as they are made: a stage, a file, an encoder, a
// sample. The values are on the 16-bit scale (32768 is full scale) but neither rounded nor clamped,
// so that a gain after a boost loses nothing: only the writer makes them the file's samples. A mono
// stream, after its channels are mixed, comes with `left` and `right` the same values.
class pair_sink {
  public:
    using value = double;
    virtual ~pair_sink() = default;
    virtual void take(const value* left, const value* right, std::size_t n) = 0;
};

// The 16-bit samples of `n` pairs, interleaved L, R, L, R... into `to`, as clamp16 makes them: where a
// file's samples are made. Adding 1.5 * 2^52 rounds a value and leaves it, as an integer, in the low
// bits of the sum, and the clamp is then one of integers: a loop that vectorises, where comparisons of
// doubles do not. Only a block with a value past ±2^31 (or NaN) is done again value by value.
inline void interleave_samples(const pair_sink::value* left, const pair_sink::value* right, std::size_t n,
                               sample::value* to) {
    constexpr double round_off = 6755399441055744.0;
    constexpr std::uint64_t lowest = std::bit_cast<std::uint64_t>(round_off) - (std::uint64_t{1} << 31);
    std::uint64_t beyond = 0;
    const auto rounded = [&](double v) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(v + round_off);
        beyond |= (bits - lowest) >> 32;
        const auto whole = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
        return static_cast<sample::value>(std::clamp<std::int32_t>(whole, -32768, 32767));
    };
    for (std::size_t k = 0; k < n; ++k) {
        to[2 * k] = rounded(left[k]);
        to[2 * k + 1] = rounded(right[k]);
    }
    if (beyond != 0) {
        for (std::size_t k = 0; k < n; ++k) {
            to[2 * k] = clamp16(left[k]);
            to[2 * k + 1] = clamp16(right[k]);
        }
    }
}

// Collects the pairs in a sample, each value as a 16-bit file would hold it.
class sample_sink : public pair_sink {
  public:
    explicit sample_sink(sample& pairs) : pairs(pairs) {}
    void take(const value* left, const value* right, std::size_t n) override {
        interleave_samples(left, right, n, pairs.grow(n));
    }

  private:
    sample& pairs;
};

// Hands `n` pairs of the interleaved `pairs` to `sink`, a block at a time, each channel on its own.
inline void hand_on(const sample::value* pairs, std::size_t n, pair_sink& sink) {
    constexpr std::size_t block = 1 << 14;
    std::vector<pair_sink::value> left(std::min(block, n));
    std::vector<pair_sink::value> right(left.size());
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        const sample::value* from = pairs + 2 * first;
        for (std::size_t k = 0; k < count; ++k) {
            left[k] = from[2 * k];
            right[k] = from[2 * k + 1];
        }
        sink.take(left.data(), right.data(), count);
    }
}

} // namespace yammo
