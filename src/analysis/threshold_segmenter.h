#pragma once

#include <memory>

#include "analysis/segmenter.h"

namespace yammo {

// The recipe's silence test: runs of 0.02 s chunks louder than the bound are words, quiet runs between
// them pauses; with a longest word, longer ones are split at their quietest frame.
std::unique_ptr<segmenter> open_threshold_segmenter(const segmenter_settings& settings);

} // namespace yammo
