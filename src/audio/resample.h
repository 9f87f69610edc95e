#pragma once

#include <memory>

#include "audio/sample.h"

// Converts pairs recorded at one rate to another, block by block as they are decoded, so that no
// second whole recording is held: libsoxr at its high quality (20-bit), where no listener hears a
// difference, on one thread so that every run gives the same pairs.
//
//     rate_converter to_44100(48000, 44100);
//     to_44100.convert(block, pairs);   // as often as there are blocks
//     to_44100.finish(pairs);           // what the filter still holds
class rate_converter {
  public:
    rate_converter(double from_rate, double to_rate);
    ~rate_converter();
    rate_converter(const rate_converter&) = delete;
    rate_converter& operator=(const rate_converter&) = delete;

    // Appends to `destination` the converted pairs `block` yields.
    void convert(const sample& block, sample& destination);
    void finish(sample& destination);

  private:
    void run(const float* in, std::size_t frames, sample& destination);
    struct state;
    std::unique_ptr<state> s;
};

// The whole of `source` converted at once.
sample resample(const sample& source, double from_rate, double to_rate);
