#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

// How a word's pitch is measured: its zero-crossing frequency, or its voice's fundamental frequency.
enum class pitch_measure { zc, f0 };

// The voice's range: a frame whose period lies outside it is taken as unvoiced.
constexpr float lowest_f0 = 50.0F;
constexpr float highest_f0 = 1000.0F;

// 2048 pairs hold two periods of the lowest voice.
constexpr int f0_frame_pairs = 2048;

// The fundamental of one frame, the f0_frame_pairs pairs from `first` (its left channel; what lies outside
// the recording counts as silence), as each frame of a word is measured; nothing when it is unvoiced.
std::optional<float> frame_fundamental(const sample& input, int first);

// The median fundamental frequency, in Hz, over the voiced frames of pairs `start` to `end` of `input`
// (its left channel), by aubio's YIN; nothing when no frame is voiced.
std::optional<float> fundamental_of(const sample& input, int start, int end);

// Sets every word's frequency to its fundamental. A word with no voiced frame gets 0, and false in
// `voiced` (which holds one flag a word).
void measure_fundamentals(const sample& input, std::vector<werd>& words, std::vector<bool>& voiced,
                          std::ostream& out);

} // namespace yammo
