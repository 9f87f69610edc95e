/*
 * Pins calcFrequency and silent to exact answers on small made-up buffers. The frequency is half
 * the number of sign changes in the left channel per second, at 44100 pairs a second; silent uses
 * loudness in both channels, length and that frequency. The last checks tie the two tests together
 * by confirming the frequencies of buffers that the silence cases rely on.
 */
#include "analysis/measures.h"

#include <gtest/gtest.h>

#include "support/small_samples.h"

using namespace yammo;

namespace {

// Left channel in runs of `run` pairs, alternating +2000 and -2000.
sample runs_of(int n, int run) {
    // Integer division groups the pairs: with a run of 3, pairs 0 to 2 are +2000, pairs 3 to 5 are
    // -2000, and so on.
    return pairs_of(n, [run](int i) { return (i / run) % 2 == 0 ? 2000 : -2000; });
}

// The comparison is exact, so the order of the float operations matters: two crossings in three
// pairs make 14700 on paper, but the expected value is 14699.9990234375. An empty buffer must give
// 0 rather than a division by zero.
TEST(CalcFrequency, MatchesTheFloatArithmeticBitForBit) {
    struct {
        const char* name;
        sample buffer;
        float expected;
    } const cases[] = {
        {"one pair", pairs_of(1, [](int) { return 9000; }), 0.0F},
        {"one crossing in two pairs", pairs_of(2, [](int i) { return i == 0 ? 5 : -5; }), 11025.0F},
        {"two crossings in three pairs", pairs_of(3, [](int i) { return i == 1 ? 5 : -5; }),
         14699.9990234375F},
        {"a second of blocks of 50", pairs_of(44100, [](int i) { return (i / 50) % 2 == 0 ? 2000 : -2000; }),
         440.5F},
        {"alternating every pair", runs_of(882, 1), 22025.0F},
        {"zeros between signs do not cross",
         pairs_of(8, [](int i) { return (i % 4 == 0)   ? 2000
                                        : (i % 4 == 2) ? -2000
                                                       : 0; }), 0.0F},
        {"right channel ignored",
         pairs_of(
             100, [](int) { return 0; }, [](int i) { return i % 2 ? 3000 : -3000; }),
         0.0F},
        {"empty buffer", sample(), 0.0F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calcFrequency(c.buffer), c.expected);
    }
}

// A buffer is silence if it is very short, if no value in either channel goes beyond 1500 in size,
// or if its frequency is above 8000 Hz. The cases sit close to these limits: 1500 is still quiet
// and 1501 is loud, and exactly 8000 Hz is not yet noise.
TEST(Silent, ShortQuietOrNoisyBuffersAreSilence) {
    const auto loud_only_at = [](int n, int at, int value) {
        return pairs_of(n, [=](int i) { return i == at ? value : 0; });
    };
    struct {
        const char* name;
        sample buffer;
        bool expected;
    } const cases[] = {
        {"empty", sample(), true},
        {"five loud pairs",
         pairs_of(
             5, [](int) { return 30000; }, [](int) { return 30000; }),
         true},
        {"six zero pairs", pairs_of(6, [](int) { return 0; }), true},
        {"exactly at the bound",
         pairs_of(
             10, [](int i) { return i % 2 ? 1500 : -1500; }, [](int) { return -1500; }),
         true},
        {"one loud value, no crossings", loud_only_at(10, 3, 1501), false},
        {"one loud value below", loud_only_at(10, 3, -1501), false},
        {"loud right channel only",
         pairs_of(
             10, [](int) { return 0; }, [](int) { return 1501; }),
         false},
        {"22025 Hz", runs_of(882, 1), true},
        {"11000 Hz", runs_of(882, 2), true},
        {"7325 Hz", runs_of(882, 3), false},
        {"5500 Hz", runs_of(882, 4), false},
        {"exactly 8000 Hz is not above",
         pairs_of(441, [](int i) { return i <= 160 ? (i % 2 ? -2000 : 2000) : 2000; }), false},
        {"+2000 0 -2000 0",
         pairs_of(882, [](int i) { return (i % 4 == 0)   ? 2000
                                          : (i % 4 == 2) ? -2000
                                                         : 0; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(silent(&c.buffer), c.expected);
    }
    // In 882 pairs each crossing adds 25 Hz: runs of 3 make 294 runs and 293 crossings, so 7325
    // Hz, below the limit; runs of 2 make 440 crossings, so 11000 Hz, above it.
    EXPECT_EQ(calcFrequency(runs_of(882, 3)), 7325.0F);
    EXPECT_EQ(calcFrequency(runs_of(882, 2)), 11000.0F);
    // Pairs 0 to 160 alternate, which gives 160 crossings, and the rest stay at +2000; in 441
    // pairs each crossing adds 50 Hz.
    EXPECT_EQ(calcFrequency(pairs_of(441, [](int i) { return i <= 160 ? (i % 2 ? -2000 : 2000) : 2000; })),
              8000.0F);
}

} // namespace
