#pragma once

#include <memory>

#include "analysis/pitch_meter.h"

namespace yammo {

// The recipe's measure: a word's zero-crossing frequency, its left channel behind the input's first pair.
std::unique_ptr<pitch_meter> open_zero_crossing_meter();

} // namespace yammo
