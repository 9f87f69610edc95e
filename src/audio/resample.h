#pragma once

#include <memory>

#include "audio/sample.h"

namespace yammo {

// Converts pairs recorded at one rate to another, block by block as they are decoded, so that no
// second whole recording is held: libsoxr at its high quality (20-bit), where no listener hears a
// difference. Each channel has a converter of its own, so that the two run side by side on two
// threads and still give the same pairs as one after the other; a mono recording is converted once.
//
//     rate_converter to_44100(48000, 44100, 2);
//     to_44100.convert(block, pairs);   // as often as there are blocks
//     to_44100.finish(pairs);           // what the filters still hold
class rate_converter {
  public:
    // With `channels` 1 the pairs' two values are the same, and only the left is converted.
    rate_converter(double from_rate, double to_rate, int channels);
    ~rate_converter();
    rate_converter(const rate_converter&) = delete;
    rate_converter& operator=(const rate_converter&) = delete;

    // Appends to `destination` the converted pairs `block` yields.
    void convert(const sample& block, sample& destination);
    void finish(sample& destination);

  private:
    void run(std::size_t frames, sample& destination);
    struct state;
    std::unique_ptr<state> s;
};

// The whole of `source` converted at once.
sample resample(const sample& source, double from_rate, double to_rate);

} // namespace yammo
