#include "audio/shape_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace yammo;

namespace {

// Every value handed on, each channel on its own.
struct collected : pair_sink {
    std::vector<value> left, right;
    void take(const value* l, const value* r, std::size_t n) override {
        left.insert(left.end(), l, l + n);
        right.insert(right.end(), r, r + n);
    }
};

collected converted(output_shape shape, shape_values values, const std::vector<double>& left,
                    const std::vector<double>& right) {
    collected out;
    shape_conversion shaped(shape, values, out);
    shaped.take(left.data(), right.data(), left.size());
    shaped.finish();
    return out;
}

// A mono file has always held the mean of its two rounded channels, rounded half away from zero; ahead
// of a gain the mean is taken as it is, past full scale too.
TEST(ShapeConversion, MonoIsTheMeanOfTheChannelsRoundedOnlyWhereNothingComesAfter) {
    const struct {
        double left, right;
        double rounded, exact;
    } cases[] = {{1, 2, 2, 1.5},
                 {2, 3, 3, 2.5},
                 {-1, -2, -2, -1.5},
                 {0.4, 0.4, 0, 0.4},
                 {7, -7, 0, 0},
                 {40000, 40000, 32767, 40000},
                 {-40000, 0, -16384, -20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.right));
        for (const shape_values values : {shape_values::rounded, shape_values::exact}) {
            const collected out = converted({44100, 1}, values, {c.left}, {c.right});
            ASSERT_EQ(out.left.size(), 1U);
            EXPECT_EQ(out.left[0], values == shape_values::rounded ? c.rounded : c.exact);
            EXPECT_EQ(out.right[0], out.left[0]) << "one channel, handed on twice";
        }
    }
    // In stereo at 44.1 kHz nothing is converted: the file rounds what comes.
    const collected stereo = converted({}, shape_values::rounded, {0.4, 40000}, {-1.5, 2});
    EXPECT_EQ(stereo.left, (std::vector<double>{0.4, 40000}));
    EXPECT_EQ(stereo.right, (std::vector<double>{-1.5, 2}));
}

// A tone boosted past full scale keeps its peak through the rate's conversion ahead of a limiter; on
// its way straight to a file it is clamped there, and whatever was in range comes out the same but
// for the rounding.
TEST(ShapeConversion, AToneAtAnotherRateIsClampedOnlyWhenRounded) {
    std::vector<double> loud;
    std::vector<double> quiet;
    for (int i = 0; i < 44100 / 2; ++i) {
        const double v = std::sin(2 * std::numbers::pi * 1000 * i / 44100);
        loud.push_back(50000 * v);
        quiet.push_back(10000 * v);
    }
    const collected exact = converted({22050, 2}, shape_values::exact, loud, quiet);
    const collected rounded = converted({22050, 2}, shape_values::rounded, loud, quiet);
    ASSERT_NEAR(static_cast<double>(exact.left.size()), 44100 / 4, 2);
    ASSERT_EQ(rounded.left.size(), exact.left.size());
    const auto peak = [](const std::vector<double>& v) {
        return std::abs(*std::max_element(v.begin(), v.end(),
                                          [](double a, double b) { return std::abs(a) < std::abs(b); }));
    };
    EXPECT_NEAR(peak(exact.left), 50000, 500);
    EXPECT_GE(peak(rounded.left), 32767);
    EXPECT_EQ(*std::max_element(rounded.left.begin(), rounded.left.end()), 32767);
    EXPECT_EQ(*std::min_element(rounded.left.begin(), rounded.left.end()), -32768);
    for (std::size_t k = 0; k < exact.right.size(); ++k) {
        ASSERT_EQ(rounded.right[k], std::round(rounded.right[k])) << k;
        ASSERT_NEAR(rounded.right[k], exact.right[k], 1) << k; // rounded going in and coming out
    }
}

} // namespace
