#include "synthesis/stretch_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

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

} // namespace
