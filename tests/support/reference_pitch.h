#pragma once

#include <optional>

#include "audio/sample.h"

namespace yammo {

// An independent meter of a stretch's fundamental, to hold the program's against: the median over
// frames of the first autocorrelation peak near the highest, by plain sums at half the rate. Slow.
std::optional<double> reference_f0(const sample& input, int start, int end);

} // namespace yammo
