#include "analysis/quiet_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "support/small_samples.h"

using namespace yammo;

namespace {

constexpr int pairs_a_ms = pairs_of_ms(1); // pairs a millisecond

// Loud 300 Hz wherever `loud(ms)` says, digital silence elsewhere.
sample quiet_bound_bursts(int total_ms, const std::function<bool(int)>& loud) {
    const auto value = [&](int i) {
        return loud(i / pairs_a_ms)
                   ? static_cast<int>(9000 * std::sin(2 * std::numbers::pi * 300 * i / 44100.0))
                   : 0;
    };
    return pairs_of(total_ms * pairs_a_ms, value, value);
}

bool quiet_bound_between(int ms, int from, int to) {
    return ms >= from && ms < to;
}

} // namespace

// A bound the decoder put a frame or two into a word, or short of its end, moves out to the silence
// beside it; a silence beyond the reach is not reached, and the bound moves no further than the reach.
TEST(QuietBounds, EachBoundMovesToTheQuietNearItWithinTheReach) {
    constexpr int reach = pairs_of_ms(quiet_bound_reach_ms);
    // One word sounding from 200 to 500 ms; another from 560 ms on, with a silence at 620-640 ms.
    const sample input = quiet_bound_bursts(1000, [](int ms) {
        return quiet_bound_between(ms, 200, 500) || (ms >= 560 && !quiet_bound_between(ms, 620, 640));
    });
    struct {
        std::string what;
        heard_word word;
        int lowest_start, highest_start, lowest_end, highest_end; // in pairs
    } const cases[] = {
        {"a late start and an early end",
         {215 * pairs_a_ms, 485 * pairs_a_ms, "late"},
         215 * pairs_a_ms - reach,
         200 * pairs_a_ms,
         500 * pairs_a_ms,
         485 * pairs_a_ms + reach},
        {"an early start and a late end",
         {185 * pairs_a_ms, 515 * pairs_a_ms, "early"},
         185 * pairs_a_ms,
         200 * pairs_a_ms - pairs_of_ms(2),
         500 * pairs_a_ms + pairs_of_ms(2),
         515 * pairs_a_ms},
        {"a silence 40 ms away",
         {580 * pairs_a_ms, 900 * pairs_a_ms, "far"},
         580 * pairs_a_ms - reach,
         580 * pairs_a_ms + reach,
         900 * pairs_a_ms - reach,
         900 * pairs_a_ms + reach},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<heard_word> heard{c.word};
        move_to_quiet_bounds(input, heard);
        ASSERT_EQ(heard.size(), 1U);
        EXPECT_GE(heard[0].start, c.lowest_start);
        EXPECT_LE(heard[0].start, c.highest_start);
        EXPECT_GE(heard[0].end, c.lowest_end);
        EXPECT_LE(heard[0].end, c.highest_end);
        EXPECT_EQ(heard[0].text, c.word.text);
    }
}

// Two words that touch in a continuous sound, with the only quiet just inside one of them: the bound
// they share moves there for both, so that they still touch.
TEST(QuietBounds, WordsThatTouchShareTheirMovedBound) {
    for (const int quiet_at_ms : {490, 512}) { // inside the first word, then inside the second
        SCOPED_TRACE(quiet_at_ms);
        const sample input = quiet_bound_bursts(1000, [&](int ms) {
            return quiet_bound_between(ms, 100, 900) &&
                   !quiet_bound_between(ms, quiet_at_ms - 3, quiet_at_ms + 3);
        });
        std::vector<heard_word> heard{{200 * pairs_a_ms, 500 * pairs_a_ms, "one"},
                                      {500 * pairs_a_ms + 2, 800 * pairs_a_ms, "two"}};
        move_to_quiet_bounds(input, heard);
        EXPECT_EQ(heard[0].end, heard[1].start);
        EXPECT_LE(std::abs(heard[1].start - quiet_at_ms * pairs_a_ms), pairs_of_ms(3));
    }
}

// Words apart each find their own quiet, and neither goes past the other's bound.
TEST(QuietBounds, WordsApartNeverMoveIntoTheirNeighbour) {
    // The first sounds to 500 ms, the second from 530 ms; the quiet between them is all the first's
    // end and the second's start may reach, and more.
    const sample input = quiet_bound_bursts(
        1000, [](int ms) { return quiet_bound_between(ms, 100, 500) || quiet_bound_between(ms, 530, 900); });
    std::vector<heard_word> heard{{200 * pairs_a_ms, 515 * pairs_a_ms, "one"},
                                  {518 * pairs_a_ms, 800 * pairs_a_ms, "two"}};
    move_to_quiet_bounds(input, heard);
    EXPECT_LE(heard[0].end, heard[1].start);
    EXPECT_GE(heard[0].end, 500 * pairs_a_ms) << "the first keeps its sound";
    EXPECT_LE(heard[1].start, 530 * pairs_a_ms) << "and so does the second";
}

// A word as short as a bound's reach keeps its length; one over the word before, or past the
// recording's end, is left as the decoder gave it, for the words to drop.
TEST(QuietBounds, ShortWordsKeepTheirLengthAndUnusableOnesAreLeftAlone) {
    const sample input = quiet_bound_bursts(
        1000, [](int ms) { return quiet_bound_between(ms, 300, 310) || quiet_bound_between(ms, 600, 700); });
    std::vector<heard_word> heard{{290 * pairs_a_ms, 310 * pairs_a_ms, "short"},
                                  {600 * pairs_a_ms, 700 * pairs_a_ms, "kept"},
                                  {650 * pairs_a_ms, 750 * pairs_a_ms, "over the one before"},
                                  {900 * pairs_a_ms, 1200 * pairs_a_ms, "past the end"}};
    const std::vector<heard_word> given = heard;
    move_to_quiet_bounds(input, heard);
    EXPECT_GE(heard[0].end - heard[0].start, given[0].end - given[0].start);
    EXPECT_LE(heard[0].start, 300 * pairs_a_ms);
    EXPECT_GE(heard[0].end, 310 * pairs_a_ms);
    for (const std::size_t k : {2U, 3U}) {
        EXPECT_EQ(heard[k].start, given[k].start) << heard[k].text;
        EXPECT_EQ(heard[k].end, given[k].end) << heard[k].text;
    }
}
