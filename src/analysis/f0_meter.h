#pragma once

#include <memory>

#include "analysis/pitch_meter.h"

namespace yammo {

// A word's fundamental frequency, the median of its voiced frames by YIN; a word with none is unvoiced.
std::unique_ptr<pitch_meter> open_f0_meter();

} // namespace yammo
