#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "audio/sample.h"

namespace yammo {

// Whatever takes the output's pairs block by block as they are made: a file, an encoder, a sample.
class pair_sink {
  public:
    virtual ~pair_sink() = default;
    virtual void take(const sample::value* left, const sample::value* right, std::size_t n) = 0;
};

// Collects the pairs in a sample, for a caller that wants them in memory.
class sample_sink : public pair_sink {
  public:
    explicit sample_sink(sample& pairs) : pairs(pairs) {}
    void take(const sample::value* left, const sample::value* right, std::size_t n) override {
        sample::value* to = pairs.grow(n);
        for (std::size_t k = 0; k < n; ++k) {
            to[2 * k] = left[k];
            to[2 * k + 1] = right[k];
        }
    }

  private:
    sample& pairs;
};

// Hands `n` pairs of the interleaved `pairs` to `sink`, a block at a time, each channel on its own.
inline void hand_on(const sample::value* pairs, std::size_t n, pair_sink& sink) {
    constexpr std::size_t block = 1 << 14;
    std::array<sample::value, block> left{};
    std::array<sample::value, block> right{};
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
