/*
 * Checks how a recording is divided into words and pauses, and how the pauses are sorted. The
 * fixed cases build input from whole chunks of silence and square wave, and segment runs them
 * through either the program's single pass or the two plain reference passes, which must agree
 * with bounds worked out by hand. Random recordings and random records then compare the fast code
 * with the plain code directly, down to the window, the position and the printed text. One further
 * test sets a fixed loudness bound against one estimated from the recording's speech band.
 */
#include "analysis/segmentation.h"
#include "support/reference_segmentation.h"

#include "analysis/levels.h"
#include "analysis/measures.h"
#include "analysis/pitch_classes.h"
#include "analysis/speech_band.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace yammo;

namespace {

// The expected bounds below put this at 883 pairs: a word of twenty chunks runs from 8831 to
// 26491, which is 17660 pairs or 20 * 883.
constexpr int chunk = WINDOW + 1;

// Builds an input chunk by chunk. The square wave is 5000 for 50 pairs, -5000 for 50, from each section's
// start.
class input_builder {
  public:
    input_builder& zeros(int chunks) {
        return fill(chunks * chunk, [](int) { return 0; });
    }
    input_builder& square(int chunks) { return fill(chunks * chunk, square_at); }
    // One chunk that starts with `quiet` zero pairs and then follows the square wave from its start.
    input_builder& late_square(int quiet) {
        return fill(chunk, [quiet](int i) { return i < quiet ? 0 : square_at(i - quiet); });
    }
    input_builder& pairs(int n, int value) {
        return fill(n, [value](int) { return value; });
    }
    // Returns a copy, so a builder can be built again, as MoreThanTenPausesAreEnough does once for
    // each pass.
    sample build() const { return s; }

  private:
    static int square_at(int i) { return (i / 50) % 2 == 0 ? 5000 : -5000; }
    // The index given to value counts from 0 in each section, which is why the square wave
    // restarts there. Both channels get the same value.
    template <class F> input_builder& fill(int n, F value) {
        for (int i = 0; i < n; ++i) {
            s.add_pair(value(i), value(i));
        }
        return *this;
    }
    sample s;
};

using bounds = std::vector<std::pair<int, int>>;

// Also checks each record's stored length against its bounds, so tests that compare bounds cover
// the length as well. It uses EXPECT because googletest's ASSERT macros need a function that
// returns void.
bounds bounds_of(const std::vector<werd>& records) {
    bounds b;
    for (const werd& w : records) {
        EXPECT_EQ(w.get_length(), w.get_end() - w.get_start());
        b.emplace_back(w.get_start(), w.get_end());
    }
    return b;
}

struct segmentation {
    std::vector<werd> words;
    std::vector<werd> pauses;
    bool enough_pauses = false;
    std::string transcript;
};

// The fixtures below are worked out by hand; the program's pass and the plain reference passes must
// both give them.
enum class passes { program, reference };
constexpr passes both_passes[] = {passes::program, passes::reference};

// Runs one way of segmenting from an empty window and position 0. The reference way needs two
// calls, and the second gets the window and position as the first left them. Sorting comes last
// because it works on the pauses already found, and it also sets enough_pauses. All steps print to
// one stream, so the transcript shows their order.
segmentation segment(const sample& input, passes how) {
    segmentation result;
    sample window;
    int position = 0;
    std::ostringstream out;
    if (how == passes::program) {
        locate_words_and_pauses(input, window, position, result.words, result.pauses, out);
    } else {
        locate_words(input, window, position, result.words, out);
        locate_pauses(input, window, position, result.pauses, out);
    }
    sort_pauses(result.pauses, result.enough_pauses, out);
    result.transcript = out.str();
    return result;
}

std::string name_of(passes how) {
    return how == passes::program ? "the program's pass" : "the reference passes";
}

TEST(Segmentation, TwoWordsBetweenThreeSilences) {
    for (const passes how : both_passes) {
        SCOPED_TRACE(name_of(how));
        const auto r =
            segment(input_builder().zeros(10).square(20).zeros(10).square(20).zeros(10).build(), how);
        // Bounds are one past a multiple of the chunk: the first ten silent chunks are 8830 pairs
        // and the word starts at 8831. Twenty chunks later it ends at 26491, the next pause lasts
        // 8830 pairs to 35321, and the second word ends at 52981.
        EXPECT_EQ(bounds_of(r.words), (bounds{{8831, 26491}, {35321, 52981}}));
        // Shortest first. The last pause has 9 chunks, 7947 pairs, as a tenth would end at 61811
        // and the input has 61810 pairs. The other two are equal at 8830 and come out in reverse
        // order, because the sort exchanges the first record with the last.
        EXPECT_EQ(bounds_of(r.pauses), (bounds{{52981, 60928}, {26491, 35321}, {1, 8831}}));
        EXPECT_FALSE(r.enough_pauses);
        EXPECT_EQ(r.transcript, "parsing sample, locating words...done.\n"
                                "parsing sample, locating pauses between words...done.\n"
                                "sorting...done.\n");
    }
}

TEST(Segmentation, TheNextPauseStartsOnTheStretchLeftInTheWindow) {
    for (const passes how : both_passes) {
        SCOPED_TRACE(name_of(how));
        const auto r =
            segment(input_builder().zeros(10).late_square(10).zeros(10).square(20).zeros(10).build(), how);
        // The single loud chunk is too short for a word but still divides the silence. The second
        // pause starts with it at 8831 and runs for eleven chunks, 9713 pairs, to 18544, where the
        // word of twenty chunks begins.
        EXPECT_EQ(bounds_of(r.words), (bounds{{18544, 36204}}));
        // Sorted: 7947, 8830 and 9713 pairs.
        EXPECT_EQ(bounds_of(r.pauses), (bounds{{36204, 44151}, {1, 8831}, {8831, 18544}}));
    }
}

// A word needs at least 17 chunks and a pause 4 to 99. Because bounds sit one pair past the chunk
// grid, the closing five chunks of silence count as four, just enough for a pause. That is why the
// case with two silences of 3 chunks still expects one pause, and the case with 100 chunks expects
// one as well.
TEST(Segmentation, DurationLimitsAreStrictAndCountWholeChunks) {
    struct {
        const char* name;
        sample input;
        std::size_t words;
        std::size_t pauses;
    } const cases[] = {
        {"16 chunks are no word", input_builder().zeros(5).square(16).zeros(5).build(), 0, 2},
        {"17 chunks are a word", input_builder().zeros(5).square(17).zeros(5).build(), 1, 2},
        {"3 chunks are no pause", input_builder().zeros(3).square(20).zeros(3).square(20).zeros(5).build(), 2,
         1},
        {"4 chunks are a pause", input_builder().zeros(4).square(20).zeros(4).square(20).zeros(5).build(), 2,
         3},
        {"99 chunks are a pause", input_builder().zeros(99).square(20).zeros(5).build(), 1, 2},
        {"100 chunks are too long", input_builder().zeros(100).square(20).zeros(5).build(), 1, 1},
    };
    for (const auto& c : cases) {
        for (const passes how : both_passes) {
            SCOPED_TRACE(std::string(c.name) + ", " + name_of(how));
            const auto r = segment(c.input, how);
            EXPECT_EQ(r.words.size(), c.words);
            EXPECT_EQ(r.pauses.size(), c.pauses);
        }
    }
}

TEST(Segmentation, AWordRunningToTheEndIsCutAtTheLastWholeChunk) {
    for (const passes how : both_passes) {
        SCOPED_TRACE(name_of(how));
        const auto r = segment(input_builder().zeros(5).square(30).pairs(500, 5000).build(), how);
        // 4416 is 5 * 883 + 1, and 29 chunks of 883 make 25607, so the word ends at 30023.
        EXPECT_EQ(bounds_of(r.words), (bounds{{4416, 4416 + 29 * chunk}}));
    }
}

TEST(Segmentation, MoreThanTenPausesAreEnough) {
    for (int count : {10, 11}) {
        input_builder b;
        b.zeros(5).square(20); // the window keeps pair 0, which must be quiet for any chunk to test silent
        // Each silence is one chunk longer than the one before, so 11 pauses run from 5 to 15
        // chunks, all within the limits for a pause. The input ends on a word, so no closing
        // silence adds to the count.
        for (int k = 1; k < count; ++k) {
            b.zeros(5 + k).square(20);
        }
        for (const passes how : both_passes) {
            SCOPED_TRACE(std::to_string(count) + " pauses, " + name_of(how));
            const auto r = segment(b.build(), how);
            EXPECT_EQ(r.pauses.size(), static_cast<std::size_t>(count));
            EXPECT_EQ(r.enough_pauses, count == 11);
            for (std::size_t k = 1; k < r.pauses.size(); ++k) {
                EXPECT_LE(r.pauses[k - 1].get_length(), r.pauses[k].get_length());
            }
        }
    }
}

TEST(Segmentation, InputsShorterThanAChunkHoldNothing) {
    // None of these can hold the 17 chunks of a word or the 4 of a pause. The lengths sit on both
    // sides of half a chunk and go up to exactly one, where reading past the end would be easiest.
    for (int n : {0, 1, 100, 441, 442, 882, 883}) {
        for (const passes how : both_passes) {
            SCOPED_TRACE(std::to_string(n) + " pairs, " + name_of(how));
            const auto r = segment(input_builder().pairs(n, 3000).build(), how);
            EXPECT_TRUE(r.words.empty());
            EXPECT_TRUE(r.pauses.empty());
            EXPECT_FALSE(r.enough_pauses);
        }
    }
}

TEST(PauseSort, EqualLengthsKeepTheExchangeSortsOrder) {
    const struct {
        const char* name;
        void (*sorted)(std::vector<werd>&);
    } sorts[] = {{"the program's sort", sort_fast}, {"the reference sort", sort}};
    for (const auto& s : sorts) {
        SCOPED_TRACE(s.name);
        // Lengths 1, 2 (first), 2 (second), 3, 0; the start tells the records apart.
        std::vector<werd> records{
            {10, 11, 0.0F}, {20, 22, 0.0F}, {30, 32, 0.0F}, {40, 43, 0.0F}, {50, 50, 0.0F}};
        s.sorted(records);
        // An exchange sort swaps the record in front with any strictly shorter one behind it.
        // Lengths 1, 2, 2, 3, 0 become 0, 2, 2, 3, 1, then 0, 1, 2, 3, 2 with the first 2 now
        // last, and finally 0, 1, 2, 2, 3. The record starting at 30 therefore precedes the one
        // starting at 20.
        EXPECT_EQ(bounds_of(records), (bounds{{50, 50}, {10, 11}, {30, 32}, {20, 22}, {40, 43}}));

        std::vector<werd> none;
        s.sorted(none);
        EXPECT_TRUE(none.empty());
        std::vector<werd> one{{1, 5, 0.0F}};
        s.sorted(one);
        EXPECT_EQ(bounds_of(one), (bounds{{1, 5}}));
    }
}

// Speech-like material at random: quiet stretches, tones, loud noise, at lengths off the chunk grid.
sample random_recording(std::mt19937& rng) {
    sample s;
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> length(1, 40000);
    std::uniform_int_distribution<int> quiet(-1500, 1500);
    std::uniform_int_distribution<int> loud(-20000, 20000);
    std::uniform_int_distribution<int> period(4, 400);
    // Zero parts is possible and gives an empty recording, so the comparison covers that case too.
    const int parts = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int p = 0; p < parts; ++p) {
        const int n = length(rng);
        const int k = kind(rng);
        const int t = period(rng);
        for (int i = 0; i < n; ++i) {
            int v = 0;
            if (k == 1) {
                v = quiet(rng);
            } else if (k == 2) {
                // The tone changes sign every t pairs, so a chunk of 883 pairs holds about 220
                // changes at t = 4 but only two or three at t = 400.
                v = (i / t) % 2 ? 6000 : -6000;
            } else if (k == 3) {
                v = loud(rng);
            }
            // The tone is in opposite phase on the right and the rest is at half level there, so
            // code that reads only one channel or mixes them up gives different results.
            s.add_pair(v, k == 2 ? -v : v / 2);
        }
    }
    return s;
}

std::vector<std::pair<int, int>> contents(const sample& s) {
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < s.getLength(); ++i) {
        v.emplace_back(s.getLeft(i), s.getRight(i));
    }
    return v;
}

// Runs the program's pass from a fresh window under the given rule and keeps only the words; the
// pauses and the printed text are dropped.
std::vector<werd> words_by(const sample& input, const silence_rule& rule) {
    sample window;
    int position = 0;
    std::vector<werd> words;
    std::vector<werd> pauses;
    std::ostringstream out;
    locate_words_and_pauses(input, window, position, words, pauses, out, nullptr, rule);
    return words;
}

TEST(Segmentation, TheBoundDecidesWhatIsLoudAndTheAdaptiveRuleIgnoresTheKeptFirstPair) {
    // A recording that starts in the middle of a word: its first pair, kept in front of every chunk, is loud.
    const sample mid_word =
        input_builder().square(5).zeros(10).square(20).zeros(10).square(20).zeros(10).build();
    // The same shape at a tenth of the level, from silence.
    sample soft;
    const sample loud = input_builder().zeros(10).square(20).zeros(10).square(20).zeros(10).build();
    for (int i = 0; i < loud.getLength(); ++i) {
        // 5000 becomes 500, which is why a bound of 400 finds both words and a bound of 500 none:
        // a pair must be above the bound to be loud.
        soft.add_pair(loud.getLeft(i) / 10, loud.getRight(i) / 10);
    }
    speech_band mid_word_band;
    listen_to_speech_band(mid_word, mid_word_band);
    const levels mid_word_levels = estimate_levels(mid_word_band, mid_word.getLength());
    speech_band soft_band;
    listen_to_speech_band(soft, soft_band);
    const levels soft_levels = estimate_levels(soft_band, soft.getLength());
    // The cases hold a reference to each recording and the address of its band, so those must be
    // declared first and outlive the table.
    struct {
        const char* name;
        const sample& input;
        silence_rule rule;
        std::size_t words;
    } const cases[] = {
        {"soft, by the fixed bound", soft, {}, 0},
        {"soft, by a bound below its level", soft, {400}, 2},
        {"soft, by a bound at its level", soft, {500}, 0},
        {"soft, adaptive", soft, {soft_levels.bound, &soft_band, soft_levels.hysteresis}, 2},
        {"mid-word, by the fixed bound", mid_word, {}, 1},
        {"mid-word, adaptive",
         mid_word,
         {mid_word_levels.bound, &mid_word_band, mid_word_levels.hysteresis},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto words = words_by(c.input, c.rule);
        EXPECT_EQ(words.size(), c.words);
        for (const werd& w : words) {
            // Left out when one word is expected: there the loud first pair keeps the silences
            // from testing silent, so that word is not twenty chunks long.
            if (c.words == 2) {
                EXPECT_NEAR(w.get_length(), 20 * chunk, chunk); // the band's filter may take one chunk more
            }
        }
    }
}

// Several hundred words and over a hundred pauses over all trials, with the fixed bound and others.
TEST(Segmentation, TheFastPathFindsExactlyWhatThePlainPathFinds) {
    std::mt19937 rng(20261222);
    // Bounds come from a generator of their own, so changing how they are drawn leaves the
    // recordings as they are.
    std::mt19937 bounds_rng(1500);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const sample input = random_recording(rng);
        // Trials 0, 3, 6 and so on use the default bound, 100 of the 300; the others draw one from
        // 100 to 6000.
        const int bound = trial % 3 == 0 ? default_amplitude_bound
                                         : std::uniform_int_distribution<int>(100, 6000)(bounds_rng);
        std::ostringstream plain_out;
        std::ostringstream fast_out;
        sample plain_window;
        sample fast_window;
        int plain_position = 0;
        int fast_position = 0;
        std::vector<werd> plain_words, plain_pauses, fast_words, fast_pauses;
        locate_words(input, plain_window, plain_position, plain_words, plain_out, bound);
        locate_pauses(input, plain_window, plain_position, plain_pauses, plain_out, bound);
        locate_words_and_pauses(input, fast_window, fast_position, fast_words, fast_pauses, fast_out, nullptr,
                                silence_rule{bound});
        ASSERT_EQ(bounds_of(fast_words), bounds_of(plain_words));
        ASSERT_EQ(bounds_of(fast_pauses), bounds_of(plain_pauses));
        ASSERT_EQ(fast_position, plain_position);
        // The window and position are compared too, because the single pass must leave them as the
        // two plain passes do.
        ASSERT_EQ(contents(fast_window), contents(plain_window));
        ASSERT_EQ(fast_out.str(), plain_out.str());

        // Measuring reads each word in place; cutting each into the window gives the same figures.
        measure_words(input, fast_window, fast_words, fast_out);
        for (werd& w : plain_words) {
            int position = w.get_start();
            input.snip(plain_window, position, w.get_end() - w.get_start());
            w.set_freq(calcFrequency(plain_window));
        }
        for (std::size_t k = 0; k < plain_words.size(); ++k) {
            ASSERT_EQ(fast_words[k].get_freq(), plain_words[k].get_freq()) << k;
        }
        // Cutting leaves the last word in the plain window, or the window untouched when there are
        // no words. measure_words must leave the same contents, although it reads the words in
        // place.
        ASSERT_EQ(contents(fast_window), contents(plain_window));
    }
}

TEST(PauseSort, TheFastSortGivesExactlyTheExchangeSortsOrder) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 500; ++trial) {
        SCOPED_TRACE(trial);
        const int n = std::uniform_int_distribution<int>(0, 120)(rng);
        const int distinct =
            std::uniform_int_distribution<int>(1, 12)(rng); // many ties, as pause lengths have
        std::vector<werd> records;
        for (int k = 0; k < n; ++k) {
            // Lengths are 0 to 12 chunks, so up to 120 records share at most 13 lengths. The
            // longest is 10596 pairs, well under the 100000 between starts, so a start still
            // identifies its record among ties.
            const int length = 883 * std::uniform_int_distribution<int>(0, distinct)(rng);
            records.emplace_back(k * 100000, k * 100000 + length, 0.0F);
        }
        std::vector<werd> plain = records;
        std::vector<werd> fast = records;
        sort(plain);
        sort_fast(fast);
        ASSERT_EQ(bounds_of(fast), bounds_of(plain));
    }
}

} // namespace
