#include "synthesis/stretch_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/resample.h"
#include "support/small_samples.h"

using namespace yammo;

namespace {

// A recording in memory gives each stretch as the recipe's snip takes it: on from pair 0 each time it
// passes the end.
TEST(StretchReader, ARecordingInMemoryGivesTheStretchTheSnipTakes) {
    const sample input = numbered(1000);
    const sample_stretches stretches(input);
    EXPECT_EQ(stretches.pairs(0), 1000);
    const struct {
        int from;
        int count;
    } cases[] = {{0, 1}, {10, 500}, {0, 1000}, {999, 1}, {990, 20}, {500, 2600}};
    std::vector<sample::value> scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.count));
        sample snipped;
        int at = c.from;
        input.snip(snipped, at, c.count - 1);
        ASSERT_EQ(snipped.getLength(), c.count);
        const std::span<const sample::value> got = stretches.stretch(0, c.from, c.count, scratch);
        ASSERT_EQ(got.size(), 2 * static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            ASSERT_EQ(got[2 * static_cast<std::size_t>(i)], snipped.getLeft(i)) << "pair " << i;
            ASSERT_EQ(got[2 * static_cast<std::size_t>(i) + 1], snipped.getRight(i)) << "pair " << i;
        }
    }
    EXPECT_THROW(stretches.stretch(1, 0, 1, scratch), std::logic_error);
    EXPECT_THROW(stretches.stretch(0, 1000, 1, scratch), std::logic_error);
    EXPECT_THROW(stretches.stretch(0, -1, 1, scratch), std::logic_error);
}

// A recording at another rate gives each stretch at 44100, as converting the whole of it gives the same
// pairs, to within the converters' rounding: in place, at the end, and on from pair 0 past it.
TEST(StretchReader, ARecordingAtAnotherRateGivesItsStretchesAt44100) {
    for (const int rate : {48000, 22050, 16000}) {
        SCOPED_TRACE(rate);
        sample input;
        input.set_rate(rate);
        for (int i = 0; i < rate; ++i) { // a second of two tones, one a channel
            input.add_pair(static_cast<int>(9000 * std::sin(2 * std::numbers::pi * 440 * i / rate)),
                           static_cast<int>(9000 * std::sin(2 * std::numbers::pi * 1250 * i / rate)));
        }
        const sample whole = resample(input, rate, 44100);
        const sample_stretches stretches(input);
        ASSERT_EQ(stretches.pairs(0), 44100);
        // Converted ahead on the run's threads, each stretch is what it is converted alone.
        const std::vector<std::pair<std::int64_t, std::int64_t>> wanted{
            {0, 300}, {12345, 4410}, {43000, 1100}, {44000, 400}};
        sample_stretches ahead(input);
        ahead.prepare(wanted);
        std::vector<sample::value> scratch;
        std::vector<sample::value> scratch_ahead;
        for (const auto& [from, count] : wanted) {
            SCOPED_TRACE(from);
            const std::span<const sample::value> got = stretches.stretch(0, from, count, scratch);
            ASSERT_EQ(got.size(), 2 * static_cast<std::size_t>(count));
            const std::span<const sample::value> prepared = ahead.stretch(0, from, count, scratch_ahead);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), prepared.begin(), prepared.end()));
            int worst = 0;
            for (std::int64_t i = 0; i < count; ++i) {
                const auto at = static_cast<int>((from + i) % 44100);
                if (at < 100 || at > 44000) {
                    continue; // the whole conversion's own ends, which hear nothing beyond them
                }
                worst = std::max({worst, std::abs(got[2 * static_cast<std::size_t>(i)] - whole.getLeft(at)),
                                  std::abs(got[2 * static_cast<std::size_t>(i) + 1] - whole.getRight(at))});
            }
            EXPECT_LE(worst, 2);
        }
    }
}

} // namespace
