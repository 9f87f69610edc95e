#include "analysis/block_measures.h"

#include <gtest/gtest.h>

#include <random>

#include "analysis/measures.h"
#include "platform/parallel_for.h"

using namespace yammo;

namespace {

// Signs that flip often, zeros among them, and a loud value now and then in either channel: every
// count depends on each pair, and a block's edge miscounted by one pair shows.
sample speckled(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> quiet(-3, 3);
    std::uniform_int_distribution<int> rare(0, 499);
    sample s;
    for (int i = 0; i < n; ++i) {
        const int left = rare(random) == 0 ? 1600 : quiet(random);
        const int right = rare(random) == 0 ? -1600 : quiet(random);
        s.add_pair(left, right);
    }
    return s;
}

TEST(BlockMeasures, AnyStretchCountsAsPairByPairOnAnyNumberOfThreads) {
    const int pairs = 200003; // many tasks, and a last block cut short
    const sample input = speckled(pairs, 5);
    std::mt19937 random(11);
    for (const int jobs : {1, 7}) {
        SCOPED_TRACE(jobs);
        use_threads(jobs);
        block_measures blocks;
        measure_blocks(input, 1500, blocks);
        // Stretches that start and end on every side of a block's edge, short and long.
        std::vector<std::pair<int, int>> stretches;
        for (const int start :
             {0, 1, 63, 64, 65, 127, 128, 4095, 32768, pairs - 130, pairs - 64, pairs - 1}) {
            for (const int count : {0, 1, 2, 63, 64, 65, 66, 128, 129, 883, 5000, pairs}) {
                stretches.emplace_back(start, std::min(count, pairs - start));
            }
        }
        for (int k = 0; k < 2000; ++k) {
            const int start = std::uniform_int_distribution<int>(0, pairs - 1)(random);
            stretches.emplace_back(start, std::uniform_int_distribution<int>(0, pairs - start)(random));
        }
        for (const auto& [start, count] : stretches) {
            SCOPED_TRACE(testing::Message() << start << " + " << count);
            ASSERT_EQ(blocks.loud(start, count), loud_in(input, start, count, 1500));
            ASSERT_EQ(blocks.crossings(start, count), crossings_in(input, start, count));
        }
    }
    use_threads(0);
}

TEST(BlockMeasures, TheSilenceTestGivesTheSameAnswerWithThemAsWithout) {
    const sample input = speckled(20000, 3);
    block_measures blocks;
    measure_blocks(input, 1500, blocks);
    const silence_rule plain{1500};
    silence_rule measured = plain;
    measured.blocks = &blocks;
    int loud = 0;
    for (int start = 0; start + 883 <= input.getLength(); start += 97) {
        for (const bool lead : {false, true}) {
            const stretch_view v{input, lead, 1600, -2, start, 883};
            ASSERT_EQ(silent(v, measured), silent(v, plain)) << start;
            ASSERT_EQ(calcFrequency(v, measured), calcFrequency(v, plain)) << start;
            loud += static_cast<int>(!silent(v, plain));
        }
    }
    EXPECT_GT(loud, 0); // the fixture has both kinds of stretch
}

} // namespace
