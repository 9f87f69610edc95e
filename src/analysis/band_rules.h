#pragma once

#include <vector>

namespace yammo {

// The lower limits of classes 1 to `count` - 1 over the frequencies `sorted` (ascending, not empty).
// Quantile: each class holds floor or ceil of words / count, a limit lying halfway between the
// neighbours it parts. Log: equal musical intervals from the lowest frequency above 0 to the highest.
std::vector<double> quantile_limits(const std::vector<float>& sorted, int count);
std::vector<double> log_limits(const std::vector<float>& sorted, int count);

} // namespace yammo
