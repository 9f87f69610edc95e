#include "audio/sample.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/small_samples.h"

using namespace yammo;

namespace {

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
        const sample source = numbered(c.source_length);
        sample destination;
        for (int k = 0; k < c.destination_length; ++k) {
            destination.add_pair(100 + k, -(100 + k));
        }
        int position = c.position;
        source.snip(destination, position, c.length);
        EXPECT_EQ(lefts(destination), c.expected);
        EXPECT_EQ(position, c.expected_position);
        EXPECT_EQ(lefts(source), lefts(numbered(c.source_length))) << "the source must not change";
    }
}

TEST(SampleSnip, AnalysisWindowHolds884PairsAndAdvances883) {
    const sample source = numbered(5000);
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

    const sample tiny = numbered(3);
    position = 0;
    tiny.snip(destination, position, 882); // wraps many times
    ASSERT_EQ(destination.getLength(), 883);
    EXPECT_EQ(destination.getLeft(882), 882 % 3);
}

std::vector<int> ramp_from(int first, int count) {
    std::vector<int> v;
    for (int k = first; k < first + count; ++k) {
        v.push_back(k);
    }
    return v;
}

// A long snip shows the source's pairs instead of copying them; whatever is done to the window after
// must see exactly what a copy would have held.
TEST(SampleSnip, ALongStretchReadsAsACopyWouldThroughEveryLaterChange) {
    const sample source = numbered(30000);
    sample window;
    int position = 5;
    source.snip(window, position, 9999); // an empty window keeps nothing
    EXPECT_EQ(position, 10005);
    EXPECT_EQ(lefts(window), ramp_from(5, 10000));

    source.snip(window, position, 19000); // pair 5 kept in front of 10005..29005
    std::vector<int> expected = {5};
    const std::vector<int> stretch = ramp_from(10005, 19001);
    expected.insert(expected.end(), stretch.begin(), stretch.end());
    EXPECT_EQ(lefts(window), expected);

    sample copy = window;
    copy.add_pair(7, -7); // the view is copied before anything is added behind it
    expected.push_back(7);
    EXPECT_EQ(lefts(copy), expected);

    sample spliced;
    spliced.append(window);
    spliced.append_from(window, 1, 3);
    expected.pop_back();
    expected.insert(expected.end(), {10005, 10006, 10007});
    EXPECT_EQ(lefts(spliced), expected);

    position = 29990;
    source.snip(window, position, 19); // past the end: wraps, and keeps pair 5 still
    std::vector<int> wrapped = {5};
    for (int k = 29990; k < 30010; ++k) {
        wrapped.push_back(k % 30000);
    }
    EXPECT_EQ(lefts(window), wrapped);
}

TEST(SampleAppend, AddsACopyEvenOfItself) {
    sample s = numbered(2);
    s.append(sample());
    EXPECT_EQ(lefts(s), (std::vector<int>{0, 1}));
    s.append(s);
    EXPECT_EQ(lefts(s), (std::vector<int>{0, 1, 0, 1}));
}

// A ramp of n pairs lent from memory that only the keeper holds, as a mapped file's pages are.
struct lent_ramp {
    std::shared_ptr<std::vector<sample::value>> values;
    sample pairs;
};
lent_ramp lent(int n) {
    auto values = std::make_shared<std::vector<sample::value>>();
    for (int k = 0; k < n; ++k) {
        values->push_back(static_cast<sample::value>(k));
        values->push_back(static_cast<sample::value>(-k));
    }
    const sample::value* data = values->data();
    return {values, sample::borrowing(data, static_cast<std::size_t>(n), values)};
}

// A borrowed span is never written: whatever adds pairs to it copies it first, and a snip of it, view
// or copy, reads the same pairs; the lender's memory stays as long as any sample shows it.
TEST(SampleBorrowed, ReadsAsAHeldSampleAndCopiesBeforeAnythingIsAdded) {
    lent_ramp r = lent(20000);
    const std::vector<sample::value> before = *r.values;
    const sample& source = r.pairs;
    ASSERT_TRUE(source.borrowed());
    EXPECT_EQ(source.pair_values(), r.values->data()) << "the lent pairs as they stand, not a copy";
    EXPECT_EQ(lefts(source), ramp_from(0, 20000));

    sample window;
    int position = 100;
    source.snip(window, position, 9999); // long: a view of the borrowed pairs
    EXPECT_EQ(window.where().source, &source);
    EXPECT_EQ(lefts(window), ramp_from(100, 10000));
    source.snip(window, position, 10); // short: a copy, behind the kept first pair
    std::vector<int> expected = {100};
    const std::vector<int> stretch = ramp_from(10100, 11);
    expected.insert(expected.end(), stretch.begin(), stretch.end());
    EXPECT_EQ(lefts(window), expected);

    const std::vector<std::pair<const char*, void (*)(sample&)>> additions = {
        {"add_pair", [](sample& s) { s.add_pair(7, -7); }},
        {"grow",
         [](sample& s) {
             sample::value* v = s.grow(1);
             v[0] = 7;
             v[1] = -7;
         }},
        {"append",
         [](sample& s) {
             sample one;
             one.add_pair(7, -7);
             s.append(one);
         }},
        {"append_from", [](sample& s) { s.append_from(lent(8).pairs, 7, 1); }},
    };
    for (const auto& [name, add] : additions) {
        SCOPED_TRACE(name);
        sample copy = source; // shares the span
        EXPECT_TRUE(copy.borrowed());
        add(copy);
        EXPECT_FALSE(copy.borrowed());
        ASSERT_EQ(copy.getLength(), 20001);
        EXPECT_EQ(copy.getLeft(19999), 19999);
        EXPECT_EQ(copy.getLeft(20000), 7);
        EXPECT_NE(copy.pair_values(), r.values->data());
    }
    EXPECT_EQ(*r.values, before) << "the lent pairs were never written";

    std::weak_ptr<std::vector<sample::value>> lender = r.values;
    sample kept = source;
    r = lent_ramp{};
    EXPECT_FALSE(lender.expired()) << "a sample still shows the pairs";
    EXPECT_EQ(kept.getRight(19999), -19999);
    kept.clear();
    EXPECT_TRUE(lender.expired());
    EXPECT_EQ(kept.getLength(), 0);
}

} // namespace
