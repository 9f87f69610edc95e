#include "audio/pair_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace yammo;

namespace {

// The file's samples are made by a fast path that rounds and clamps as integers; clamp16 is what they
// must be, whatever the value: ties to even, the extremes past either end, 0 for NaN.
TEST(PairSink, TheFilesSamplesAreWhatClamp16MakesOfEveryValue) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values{0.5,     1.5,          2.5,           -0.5,        -1.5,     -2.5,
                               32766.5, 32767.4,      32767.6,       -32768.4,    -32768.6, 40000,
                               -40000,  2147483647.5, -2147483648.5, 3e9,         -3e9,     1e300,
                               -1e300,  inf,          -inf,          std::nan("")};
    std::mt19937_64 draw(11);
    std::uniform_real_distribution<double> wide(-1e10, 1e10);
    std::uniform_real_distribution<double> near(-40000, 40000);
    for (int k = 0; k < 20000; ++k) {
        values.push_back(k % 2 == 0 ? wide(draw) : std::round(near(draw)) + 0.5); // ties too
    }
    // Blocks with a value out of the fast path's reach and blocks without.
    for (const std::size_t block : {std::size_t{2}, std::size_t{14}, values.size()}) {
        for (std::size_t first = 0; first < values.size(); first += block) {
            const std::size_t n = std::min(block, values.size() - first) / 2;
            const double* left = values.data() + first;
            const double* right = left + n;
            std::vector<sample::value> got(2 * n);
            interleave_samples(left, right, n, got.data());
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(got[2 * i], clamp16(left[i])) << left[i];
                ASSERT_EQ(got[2 * i + 1], clamp16(right[i])) << right[i];
            }
        }
    }
}

} // namespace
