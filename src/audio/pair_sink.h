#pragma once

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
        const auto [l, r] = pairs.grow(n);
        std::copy(left, left + n, l);
        std::copy(right, right + n, r);
    }

  private:
    sample& pairs;
};

} // namespace yammo
