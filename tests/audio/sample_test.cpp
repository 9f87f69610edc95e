#include "audio/sample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pair k of a ramp holds k on the left and -k on the right, so every copied pair says where it came from.
sample ramp(int n) {
    sample s;
    for (int k = 0; k < n; ++k) {
        s.add_pair(k, -k);
    }
    return s;
}

std::vector<int> lefts(const sample& s) {
    std::vector<int> v;
    for (int i = 0; i < s.getLength(); ++i) {
        EXPECT_EQ(s.getRight(i), -s.getLeft(i)) << "channels out of step at " << i;
        v.push_back(s.getLeft(i));
    }
    return v;
}

struct snip_case {
    const char* name;
    int source_length;
    int destination_length; // a ramp offset by 100, so kept pairs are told apart from copied ones
    int position;
    int length;
    std::vector<int> expected;
    int expected_position;
};

TEST(SampleSnip, CopiesLengthPlusOnePairsAndKeepsTheDestinationsFirstPair) {
    const std::vector<snip_case> cases = {
        {"in range, empty destination", 10, 0, 2, 3, {2, 3, 4, 5}, 6},
        {"in range, long destination cut to its first pair", 10, 7, 2, 3, {100, 2, 3, 4, 5}, 6},
        {"one-pair destination kept, length 0", 10, 1, 4, 0, {100, 4}, 5},
        {"ends on the last pair", 10, 0, 6, 3, {6, 7, 8, 9}, 10},
        {"wraps after the last pair", 10, 0, 7, 3, {7, 8, 9, 0}, 1},
        {"position at the end starts over", 10, 0, 10, 2, {0, 1, 2}, 3},
        {"longer than the source", 4, 0, 0, 5, {0, 1, 2, 3, 0, 1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sample source = ramp(c.source_length);
        sample destination;
        for (int k = 0; k < c.destination_length; ++k) {
            destination.add_pair(100 + k, -(100 + k));
        }
        int position = c.position;
        source.snip(destination, position, c.length);
        EXPECT_EQ(lefts(destination), c.expected);
        EXPECT_EQ(position, c.expected_position);
        EXPECT_EQ(lefts(source), lefts(ramp(c.source_length))) << "the source must not change";
    }
}

TEST(SampleSnip, AnalysisWindowHolds884PairsAndAdvances883) {
    const sample source = ramp(5000);
    sample window;
    int position = 0;
    source.snip(window, position, 882);
    EXPECT_EQ(window.getLength(), 883);
    source.snip(window, position, 882);
    EXPECT_EQ(window.getLength(), 884);
    EXPECT_EQ(position, 2 * 883);
    EXPECT_EQ(window.getLeft(0), 0);
    EXPECT_EQ(window.getLeft(1), 883);
}

TEST(SampleSnip, OutsideItsContractNeverReadsOutsideTheSource) {
    sample destination;
    int position = 0;
    sample().snip(destination, position, 882);
    EXPECT_EQ(destination.getLength(), 0);

    const sample tiny = ramp(3);
    position = 0;
    tiny.snip(destination, position, 882); // wraps many times
    ASSERT_EQ(destination.getLength(), 883);
    EXPECT_EQ(destination.getLeft(882), 882 % 3);
}

TEST(SampleAppend, AddsACopyEvenOfItself) {
    sample s = ramp(2);
    s.append(sample());
    EXPECT_EQ(lefts(s), (std::vector<int>{0, 1}));
    s.append(s);
    EXPECT_EQ(lefts(s), (std::vector<int>{0, 1, 0, 1}));
}

} // namespace
