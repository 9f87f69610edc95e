/*
 * Checks how waveform_peaks reduces a stereo sample to levels of signed-byte highs and lows, and
 * how base64_of turns such bytes into text. One small sample is compared with values worked out by
 * hand; a longer one has each of its bins recomputed from the pairs. One step of a byte stands for
 * 256 steps of a sample.
 */
#include "report/waveform_peaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/small_samples.h"

using namespace yammo;

namespace {

// The cast keeps only values from -128 to 127 as they are, so callers must stay in that range.
std::vector<std::int8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<std::int8_t> out;
    for (const int v : values) {
        out.push_back(static_cast<std::int8_t>(v));
    }
    return out;
}

TEST(WaveformPeaks, EachBinHoldsTheLoudestAndSoftestOfBothChannelsRoundedAwayFromTheMiddle) {
    // Bins of four pairs: the third bin is the two left over.
    const sample s = pairs_of({{257, -1},
                               {0, 0},
                               {10, 20},
                               {-300, 1},
                               {32767, -32768},
                               {0, 0},
                               {0, 0},
                               {0, 0},
                               {-5, -7},
                               {-9, -256}});
    // Ten pairs make three bins, far fewer than fewest_bins, so no coarser level follows the
    // first.
    const auto levels = waveform_peaks(s, {.finest_pairs = 4, .fewest_bins = 1000});
    ASSERT_EQ(levels.size(), 1U);
    EXPECT_EQ(levels[0].pairs_per_bin, 4);
    // 32767 / 256 rounds up to 128, which a signed byte cannot hold, so the second bin stops at
    // 127.
    EXPECT_EQ(levels[0].highs, bytes_of({2, 127, 0})); // 257/256 up; a bin all below zero still reaches it
    // -300 / 256 is about -1.2 and goes down to -2, while -32768 and -256 divide evenly into -128
    // and -1.
    EXPECT_EQ(levels[0].lows, bytes_of({-2, -128, -1}));
}

TEST(WaveformPeaks, EveryCoarserLevelIsWhatItsPairsGiveAndTheFinestFitsTheCap) {
    // The samples stay between -15000 and 15010, so no byte is clipped. The largest product, 10006
    // * 104729, is about 1.05 billion and still fits an int.
    const sample s = pairs_of(
        10007, [](int i) { return (i * 7919) % 30011 - 15000; },
        [](int i) { return (i * 104729) % 20011 - 9000; });
    const peak_sizes sizes{.finest_pairs = 2, .most_bins = 1000, .fewest_bins = 20, .step = 4};
    const auto levels = waveform_peaks(s, sizes);
    ASSERT_GE(levels.size(), 2U);
    // Bins of 8 pairs would make 1251 of them, bins of 16 make 626.
    EXPECT_EQ(levels[0].pairs_per_bin, 16); // 2 doubled until 10007 pairs make no more than 1000 bins
    for (std::size_t k = 0; k < levels.size(); ++k) {
        SCOPED_TRACE(k);
        const peak_level& level = levels[k];
        if (k > 0) {
            EXPECT_EQ(level.pairs_per_bin, levels[k - 1].pairs_per_bin * 4);
        }
        ASSERT_EQ(level.highs.size(),
                  static_cast<std::size_t>((10007 + level.pairs_per_bin - 1) / level.pairs_per_bin));
        for (std::size_t b = 0; b < level.highs.size(); ++b) {
            // Starting both at 0 follows the rule that a bin reaches the middle even when its
            // samples are all on one side.
            int high = 0;
            int low = 0;
            for (int i = static_cast<int>(b) * level.pairs_per_bin;
                 i < std::min(10007, static_cast<int>(b + 1) * level.pairs_per_bin); ++i) {
                high = std::max({high, s.getLeft(i), s.getRight(i)});
                low = std::min({low, s.getLeft(i), s.getRight(i)});
            }
            // Together the two bounds pin the byte to the one nearest zero that still covers the
            // peak: for a high of 257, 2 * 256 reaches it and 1 * 256 does not.
            ASSERT_GE(level.highs[b] * 256, high) << b;
            ASSERT_LT((level.highs[b] - 1) * 256, high) << b;
            ASSERT_LE(level.lows[b] * 256, low) << b;
            ASSERT_GT((level.lows[b] + 1) * 256, low) << b;
        }
    }
    EXPECT_GE(levels.back().highs.size(), 20U);
    // The levels have 626, 157, 40 bins; another step would leave 10, under the floor of 20.
    EXPECT_LT(levels.back().highs.size() / 4, 20U) << "the coarsest level is as coarse as the floor allows";
}

TEST(WaveformPeaks, AnEmptyRecordingHasOneLevelOfNoBins) {
    const auto levels = waveform_peaks(sample());
    ASSERT_EQ(levels.size(), 1U);
    EXPECT_TRUE(levels[0].highs.empty());
}

TEST(WaveformPeaks, Base64IsWhatAtobReadsBack) {
    // The lengths cover each padding: one byte left over gives two signs, two give one, three give
    // none. The last case has negative bytes, which must be encoded by their bit patterns, FF 80
    // 7F 01.
    const struct {
        std::vector<std::int8_t> bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {bytes_of({0}), "AA=="},
        {bytes_of({'M', 'a'}), "TWE="},
        {bytes_of({'M', 'a', 'n'}), "TWFu"},
        {bytes_of({-1, -128, 127, 1}), "/4B/AQ=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_of(c.bytes), c.text);
    }
}

} // namespace
