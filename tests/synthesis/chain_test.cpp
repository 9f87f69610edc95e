/*
 * Tests how a chain is counted from a recording's word classes and how sentences are then walked
 * from it. Recordings are written as strings, one letter a word, and turned into evenly spaced
 * words for build_chain. Walks take their choices from a draw function, which is either a fixed
 * script, where the exact sentence and number of draws can be checked, or a seeded generator,
 * where shares and general rules are checked over many sentences.
 */
#include "synthesis/chain.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "synthesis/grammar.h"
#include "synthesis/sentence_ends.h"

using namespace yammo;

namespace {

// Word k covers k * 1000 to k * 1000 + 500, so every gap is 500 pairs.
std::vector<werd> spaced_words_of(const std::string& classes) {
    std::vector<werd> words;
    for (std::size_t k = 0; k < classes.size(); ++k) {
        const int at = static_cast<int>(k) * 1000;
        words.emplace_back(at, at + 500, 0.0F, classes[k]);
    }
    return words;
}

draw_fn seeded(unsigned seed) {
    // The generator is shared, so copies of the returned function continue one sequence instead of
    // each repeating it. The shift drops one of the 32 bits, which keeps every draw from being
    // negative as an int.
    auto random = std::make_shared<std::mt19937>(seed);
    return [random] { return static_cast<int>((*random)() >> 1); };
}

TEST(Chain, CountsWhatFollowedEachRunUpToTheOrder) {
    chain c;
    build_chain(spaced_words_of("ABAAC"), {2, false}, c);
    // The last word has the end as its follower, for the single class and for the longer run
    // alike: hence both "C" and "AC" lead to the end marker.
    const std::map<std::string, std::vector<std::pair<char, int>>> expected{
        {"A", {{'A', 1}, {'B', 1}, {'C', 1}}},
        {"B", {{'A', 1}}},
        {"C", {{end_marker, 1}}},
        {"AB", {{'A', 1}}},
        {"BA", {{'A', 1}}},
        {"AA", {{'C', 1}}},
        {"AC", {{end_marker, 1}}},
    };
    EXPECT_EQ(c.followers, expected);
}

TEST(Chain, EachLongGapCountsAnEndBesideWhatFollowed) {
    std::vector<werd> words = spaced_words_of("ABAB");
    // All words from the third on move by the same amount, so only one gap grows, from 500 to
    // 44600 pairs.
    for (std::size_t k = 2; k < words.size(); ++k) { // a gap of a second after the first B
        words[k] =
            werd(words[k].get_start() + 44100, words[k].get_end() + 44100, 0.0F, words[k].get_word_class());
    }
    chain c;
    build_chain(words, {1, true}, c, sentence_pause_pairs);
    const std::map<std::string, std::vector<std::pair<char, int>>> expected{
        {"A", {{'B', 2}}},
        {"B", {{'A', 1}, {end_marker, 2}}},
    };
    EXPECT_EQ(c.followers, expected);
}

// Past the cap, a walk ends at the first class that ended a sentence of the recording, whatever came
// before it there, and without a draw for it.
TEST(Chain, ACappedWalkEndsWhereItFirstMayPastTheCap) {
    struct {
        std::string recorded;
        char first;
        // Zero sets no cap. With a cap of 1 the walk still goes on to B, since A never ended the
        // recording.
        int most_words;
        std::vector<int> script;
        std::string sentence;
    } const cases[] = {
        {"ABAB", 'A', 0, {0, 0, 0, 0, 0, 1}, "ABABAB"}, // A: B; B: A or the end
        {"ABAB", 'A', 3, {0, 0, 0}, "ABAB"},
        {"ABAB", 'A', 2, {0}, "AB"},
        {"ABAB", 'A', 1, {0}, "AB"},
        {"CBAB", 'C', 0, {0, 0, 0, 0}, "CBAB"}, // CB is followed by A alone, but B ends the recording
        {"CBAB", 'C', 2, {0}, "CB"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.recorded + " " + std::to_string(k.most_words));
        chain c;
        build_chain(spaced_words_of(k.recorded), {2, false}, c);
        std::size_t taken = 0;
        const draw_fn draw = [&] {
            EXPECT_LT(taken, k.script.size()) << "more draws taken than scripted";
            // Once the script has run out, the failure is already recorded and 0 is returned, so
            // the index never leaves the script.
            return taken < k.script.size() ? k.script[taken++] : 0;
        };
        std::vector<char> sentence;
        walk_chain(c, k.first, sentence, draw, k.most_words);
        EXPECT_EQ(std::string(sentence.begin(), sentence.end()), k.sentence);
        // This catches a walk that takes too few draws, such as one that skips the draw where
        // there is only one follower.
        EXPECT_EQ(taken, k.script.size());
    }
}

TEST(Chain, WeightedDrawsFollowTheCountsWithinTwoPercent) {
    // From A: A 5 times, B 3 times, C twice; from B: A once, C 3 times; from C: A 4 times, the end once.
    const std::string classes = "AAAAAABABCACBCACACACACBCC";
    chain c;
    build_chain(spaced_words_of(classes), {1, true}, c);
    std::map<char, std::map<char, int>> drawn;
    const draw_fn draw = seeded(3);
    std::vector<char> sentence;
    for (int n = 0; n < 10000; ++n) {
        walk_chain(c, 'A', sentence, draw);
        // The end is counted as a follower like any class, because c.followers lists it that way.
        sentence.push_back(end_marker);
        for (std::size_t k = 0; k + 1 < sentence.size(); ++k) {
            ++drawn[sentence[k]][sentence[k + 1]];
        }
    }
    for (const auto& [from, list] : c.followers) {
        int counted = 0;
        int total = 0;
        for (const auto& [next, n] : list) {
            counted += n;
            total += drawn[from[0]][next];
        }
        // With few draws, chance alone could move a share by more than the 0.02 allowed below.
        ASSERT_GT(total, 1000) << from;
        for (const auto& [next, n] : list) {
            SCOPED_TRACE(from + " then " + next);
            EXPECT_NEAR(static_cast<double>(drawn[from[0]][next]) / total, static_cast<double>(n) / counted,
                        0.02);
        }
    }
}

TEST(Chain, EveryRunOfTheOutputOneLongerThanTheOrderOccursInTheRecording) {
    std::mt19937 random(5);
    std::string classes;
    for (int k = 0; k < 300; ++k) {
        // The standard fixes the numbers mt19937 gives for a seed, so the recording is the same on
        // every platform.
        classes += static_cast<char>('A' + random() % 5);
    }
    for (int order = 1; order <= highest_order; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        chain c;
        // The second setting is on for even orders and off for odd ones, so the rule is checked
        // under both.
        build_chain(spaced_words_of(classes), {order, order % 2 == 0}, c);
        const draw_fn draw = seeded(static_cast<unsigned>(order));
        std::vector<char> sentence;
        std::size_t longest = 0;
        for (int n = 0; n < 200; ++n) {
            walk_chain(c, classes.front(), sentence, draw);
            const std::string s(sentence.begin(), sentence.end());
            longest = std::max(longest, s.size());
            // Slides a window of order + 1 classes over the sentence: for order 2, "ABCA" is
            // checked as "ABC" and "BCA".
            for (std::size_t k = 0; k + order < s.size(); ++k) {
                const std::string run = s.substr(k, static_cast<std::size_t>(order) + 1);
                ASSERT_NE(classes.find(run), std::string::npos) << run << " in " << s;
            }
            // A sentence ends only where the recording does.
            ASSERT_TRUE(classes.ends_with(s.substr(s.size() - std::min<std::size_t>(s.size(), order))));
        }
        // Makes sure the check above had work to do: sentences of order + 1 words or fewer would
        // give it one window at most.
        EXPECT_GT(longest, static_cast<std::size_t>(order) + 1);
    }
}

TEST(Chain, TheLongestRunSeenChoosesAndARunNeverSeenFallsBackToTheShorterRun) {
    chain c;
    c.order = 3;
    // Filled by hand, as no recording would give this table: a C after "AB" would be counted after
    // "B" too. That difference shows which run was used.
    c.followers = {{"A", {{'B', 1}}}, {"B", {{'A', 1}}}, {"AB", {{'C', 1}}}, {"C", {{end_marker, 1}}}};
    std::vector<char> sentence;
    // "A" gives B; "AB" rather than "B" gives C; neither "ABC" nor "BC" was seen, and "C" ends.
    walk_chain(c, 'A', sentence, [] { return 0; });
    EXPECT_EQ(std::string(sentence.begin(), sentence.end()), "ABC");
}

TEST(Chain, TheSameDrawsWalkTheSameSentences) {
    chain c;
    build_chain(spaced_words_of("ABCABBACCBAC"), {2, true}, c);
    std::vector<char> first;
    std::vector<char> again;
    // Two generators with the same seed, so each walk has its own copy of the sequence and neither
    // uses up the other's draws.
    const draw_fn a = seeded(9);
    const draw_fn b = seeded(9);
    for (int n = 0; n < 50; ++n) {
        walk_chain(c, 'A', first, a);
        walk_chain(c, 'A', again, b);
        ASSERT_EQ(first, again);
    }
}

} // namespace
