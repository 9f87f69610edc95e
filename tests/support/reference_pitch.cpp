/*
 * Measures a fundamental by comparing overlapping frames of the summed channels with themselves at
 * lags from a 1000 Hz period to a 50 Hz one. A frame whose best match is too weak is left out; the
 * others give at most one frequency each. The middle one of those is the answer, or nothing when
 * no frame gave any.
 */
#include "support/reference_pitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/sample_rate.h"

namespace yammo {

std::optional<double> reference_f0(const sample& input, int start, int end) {
    constexpr int rate = SAMPLE_RATE / 2;
    constexpr int frame = 1024; // 46 ms at half the rate
    constexpr int shortest = rate / 1000;
    constexpr int longest = rate / 50;
    std::vector<double> x;
    for (int i = std::max(0, start); i + 1 < std::min(end, input.getLength()); i += 2) {
        x.push_back(input.getLeft(i) + input.getRight(i));
    }
    std::vector<double> found;
    for (std::size_t at = 0; at + frame + longest <= x.size(); at += frame / 2) {
        const auto r = [&](int lag) {
            double xy = 0, xx = 0, yy = 0;
            for (int i = 0; i < frame; ++i) {
                const double a = x[at + static_cast<std::size_t>(i)];
                const double b = x[at + static_cast<std::size_t>(i + lag)];
                xy += a * b;
                xx += a * a;
                yy += b * b;
            }
            // Dividing by both energies cancels loudness; digital silence gives 0 and so counts as
            // unvoiced.
            return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
        };
        std::vector<double> c(longest + 2);
        for (int lag = shortest - 1; lag <= longest + 1; ++lag) {
            c[static_cast<std::size_t>(lag)] = r(lag);
        }
        const double best = *std::max_element(c.begin() + shortest, c.begin() + longest + 1);
        if (best < 0.7) {
            continue; // unvoiced
        }
        for (int lag = shortest; lag <= longest; ++lag) {
            const double a = c[static_cast<std::size_t>(lag - 1)];
            const double b = c[static_cast<std::size_t>(lag)];
            const double d = c[static_cast<std::size_t>(lag + 1)];
            // Twice a period matches about as well as the period itself, so the first peak within
            // 90% of the best wins; the highest could read an octave low.
            if (b >= 0.9 * best && b >= a && b >= d) {
                // A parabola through the three points places the peak between whole lags: 0.80,
                // 0.90, 0.86 gives 0.5 * -0.06 / -0.14, about 0.21 of a lag later.
                const double shift = a - 2 * b + d != 0 ? 0.5 * (a - d) / (a - 2 * b + d) : 0.0;
                found.push_back(rate / (lag + shift));
                break;
            }
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(found.size() / 2),
                     found.end());
    return found[found.size() / 2];
}

} // namespace yammo
