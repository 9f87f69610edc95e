#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/big_buffer.h"
#include "audio/sample.h"

namespace yammo {

// What the adaptive analysis listens to: the two channels summed, filtered to the speech band (about
// 300 to 2800 Hz at -3 dB) and kept at a quarter of the rate. Hum, rumble and most hiss stay out of it. It is
// made once from the whole input and only ever decides; the spliced audio always comes from the input.
//
//     speech_band band;
//     listen_to_speech_band(input, band);
//     band.peak(first, last);   // loudest value among the pairs first through last
class speech_band {
  public:
    static constexpr int step = 4; // input pairs per value (the filter sums them as four)

    // Value j is made of the pairs step * j - step through step * j + step - 1.
    const std::int16_t* values() const { return values_.data(); }
    int size() const { return size_; }
    // The values made only of pairs from first through last (both inside the input): [from, to).
    int from(int first) const { return (first + 2 * step - 1) / step; }
    int to(int last) const { return last < step - 1 ? 0 : std::min(size(), (last - step + 1) / step + 1); }

    // Largest magnitude among the values for pairs first through last; 0 for an empty range.
    int peak(int first, int last) const;

    // Hands out room for n values, replacing what was there; every one is to be written.
    std::int16_t* fill(std::size_t n) {
        values_.clear();
        values_.resize(n); // not cleared first: the allocator leaves new values as they come
        size_ = static_cast<int>(n);
        return values_.data();
    }

  private:
    std::vector<std::int16_t, big_buffer_allocator<std::int16_t>> values_; // in huge pages, as the input
    int size_ = 0;
};

// Fills `band` from `input`. Channels in opposite phase (one wired backwards) would cancel in a sum, so
// then their difference is used instead.
void listen_to_speech_band(const sample& input, speech_band& band);

// Crossings that swing through the whole band from -hysteresis to +hysteresis (or back), among the
// values from `from` to `to`: a signal that stays within the band never crosses.
int crossings_beyond(const std::int16_t* values, int from, int to, int hysteresis);

} // namespace yammo
