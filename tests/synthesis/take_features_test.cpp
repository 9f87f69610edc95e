#include "synthesis/take_features.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "audio/sample_rate.h"
#include "support/small_samples.h"

using namespace yammo;

namespace {

// A sine of `hz` at `amplitude` over the pairs before `split`, and of `then_hz` at `then_amplitude` from it.
sample two_tones(int pairs, int split, double hz, int amplitude, double then_hz, int then_amplitude) {
    const auto tone = [=](int i) {
        const bool first = i < split;
        return static_cast<int>(
            std::lround((first ? amplitude : then_amplitude) *
                        std::sin(2 * std::numbers::pi * (first ? hz : then_hz) * i / SAMPLE_RATE)));
    };
    return pairs_of(pairs, tone, tone);
}

take take_of(int start, int end) {
    take t;
    t.start = start;
    t.end = end;
    return t;
}

float distance(const std::array<float, mfcc_coefficients>& a, const std::array<float, mfcc_coefficients>& b) {
    double d = 0;
    for (std::size_t k = 1; k < mfcc_coefficients; ++k) {
        d += (a[k] - b[k]) * (a[k] - b[k]);
    }
    return static_cast<float>(std::sqrt(d));
}

// Each end of a take is measured on its own: its voice's pitch, its level and the shape of its spectrum.
TEST(TakeFeatures, EachEndOfATakeIsMeasuredOnItsOwn) {
    const sample rising = two_tones(20000, 10000, 200, 8000, 300, 16000);
    const sample steady = two_tones(20000, 20000, 200, 8000, 200, 8000);
    const sample silent = pairs_of(20000, [](int) { return 0; });
    take_meter meter;
    const take_features r = meter.measure(sample_stretches(rising), take_of(0, 20000));
    EXPECT_NEAR(r.f0_in, 200, 2);
    EXPECT_NEAR(r.f0_out, 300, 3);
    // A sine of 8000 is 20 log10(8000 / 32768 / sqrt 2) dB; twice as loud, 6 dB more.
    EXPECT_NEAR(r.level_in_db, 20 * std::log10(8000 / 32768.0 / std::sqrt(2.0)), 0.3);
    EXPECT_NEAR(r.level_out_db - r.level_in_db, 6.02, 0.3);
    const take_features s = meter.measure(sample_stretches(steady), take_of(0, 20000));
    EXPECT_LT(distance(s.mfcc_in, s.mfcc_out), 0.5F * distance(r.mfcc_in, r.mfcc_out));
    const take_features q = meter.measure(sample_stretches(silent), take_of(5000, 15000));
    EXPECT_EQ(q.f0_in, 0);
    EXPECT_EQ(q.f0_out, 0);
    EXPECT_EQ(q.level_in_db, -60);
    for (const float m : q.mfcc_in) {
        EXPECT_TRUE(std::isfinite(m));
    }
}

TEST(TakeFeatures, AShortTakeIsMeasuredOnOneEdgeAndALongOneOnTwo) {
    const std::vector<take_edge> short_one = edges_of(take_of(100, 100 + edge_pairs));
    ASSERT_EQ(short_one.size(), 1U);
    EXPECT_EQ(short_one[0].from, 100);
    EXPECT_EQ(short_one[0].count, edge_pairs);
    const std::vector<take_edge> long_one = edges_of(take_of(100, 100 + 3 * edge_pairs));
    ASSERT_EQ(long_one.size(), 2U);
    EXPECT_EQ(long_one[0].from, 100);
    EXPECT_EQ(long_one[1].from, 100 + 2 * edge_pairs);
    EXPECT_EQ(long_one[1].count, edge_pairs);
    EXPECT_EQ(edges_of(take_of(7, 7)).front().count, 1); // never an empty read
}

} // namespace
