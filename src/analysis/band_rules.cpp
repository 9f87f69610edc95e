#include "analysis/band_rules.h"

#include <algorithm>
#include <cmath>

namespace yammo {

std::vector<double> quantile_limits(const std::vector<float>& sorted, int count) {
    const std::size_t n = sorted.size();
    std::vector<double> limits;
    for (int k = 1; k < count; ++k) {
        const std::size_t rank = k * n / static_cast<std::size_t>(count); // the first word of class k
        limits.push_back(rank == 0 ? sorted.front()
                                   : (static_cast<double>(sorted[rank - 1]) + sorted[rank]) / 2);
    }
    return limits;
}

std::vector<double> log_limits(const std::vector<float>& sorted, int count) {
    // A word with no crossing at all has 0 Hz, which has no interval to anything: it goes to A.
    const auto positive = std::upper_bound(sorted.begin(), sorted.end(), 0.0F);
    const double lowest = positive == sorted.end() ? sorted.back() : *positive;
    const double highest = sorted.back();
    std::vector<double> limits;
    for (int k = 1; k < count; ++k) {
        limits.push_back(lowest > 0 ? lowest * std::pow(highest / lowest, static_cast<double>(k) / count)
                                    : lowest);
    }
    return limits;
}

} // namespace yammo
