#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sample.h"

namespace yammo {

// A recording's waveform as the page draws it: the loudest and the softest value of each bin of pairs,
// both channels together, in levels from fine to coarse, so that the page draws an hour at any zoom from
// a level that has about as many bins as it has pixels, and never reads the recording itself.
//
//     for (const peak_level& level : waveform_peaks(recording)) { ... level.highs[b] ... }
//
// A value is the 16-bit one divided by 256, rounded away from zero, so that no peak is drawn lower than
// it is; the highs are never below 0, nor the lows above it, as a bin's wave spans the middle line.
struct peak_level {
    int pairs_per_bin = 0;
    std::vector<std::int8_t> highs;
    std::vector<std::int8_t> lows;
};

struct peak_sizes {
    int finest_pairs = 32;                        // the finest level's bins, in pairs: a power of two
    std::size_t most_bins = std::size_t{1} << 21; // the finest is coarsened until it has no more bins
    std::size_t fewest_bins = 2048;               // the coarsest level has no fewer bins than this, or one
    int step = 4;                                 // each level's bins hold this many of the one before
};

std::vector<peak_level> waveform_peaks(const sample& recording, const peak_sizes& sizes = {});

// The bytes as base64, for a page to read back with atob().
std::string base64_of(const std::vector<std::int8_t>& bytes);

} // namespace yammo
