/*
 * Checks which word classes the grammar lets follow which, by comparing its whole printout with an
 * expected text. Each case is a string of class letters, which a helper turns into a list of words
 * in spoken order. The grammar is built from that list and printed, and both steps write to one
 * stream. The first test looks at successors alone, the second at how the distance between words
 * ends a sentence.
 */
#include "synthesis/grammar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace yammo;

namespace {

// All the words share the same bounds, so no pause lies between them and only the order of the
// letters matters.
std::vector<werd> words_of(const std::string& classes) {
    std::vector<werd> words;
    for (char c : classes) {
        words.emplace_back(0, 20000, 100.0F, c);
    }
    return words;
}

TEST(Grammar, EachFollowerOnceAlphabeticallyAndTheEndAfterTheLastClass) {
    struct {
        std::string classes;
        std::string printout;
    } const cases[] = {
        {"BABC", "[start]: B\n      A: B\n      B: AC\n      C: [end]\n      D: \n      E: \n      F: \n"},
        {"C", "[start]: C\n      A: \n      B: \n      C: [end]\n      D: \n      E: \n      F: \n"},
        {"AAA", "[start]: A\n      A: A[end]\n      B: \n      C: \n      D: \n      E: \n      F: \n"},
        {"ADAB", "[start]: A\n      A: BD\n      B: [end]\n      C: \n      D: A\n      E: \n      F: \n"},
        {"CAC", "[start]: C\n      A: C\n      B: \n      C: A[end]\n      D: \n      E: \n      F: \n"},
        {"EEEEFEEEF",
         "[start]: E\n      A: \n      B: \n      C: \n      D: \n      E: EF\n      F: E[end]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classes);
        grammar g;
        std::ostringstream out;
        build_grammar(words_of(c.classes), g, out);
        print_grammar(g, out);
        // The progress line comes from build_grammar and the table from print_grammar, so a change
        // to either one's text fails every case.
        EXPECT_EQ(out.str(), "Calculating grammar...done.\n" + c.printout);
    }
}

// Words 0.1 s apart, and `gap` pairs apart at each "|".
std::vector<werd> spoken_with_gaps(const std::string& classes, int gap) {
    std::vector<werd> words;
    int at = 0;
    for (const char c : classes) {
        if (c == '|') {
            // The word before has already moved `at` on by 4410, so only the rest is added. With a
            // gap of 44100, B in "AB|C" ends at 24410 and C starts at 28820 + 39690 = 68510, which
            // is 44100 later.
            at += gap - 4410;
            continue;
        }
        words.emplace_back(at, at + 10000, 100.0F, c);
        at += 10000 + 4410;
    }
    return words;
}

// A long enough gap ends a sentence of the recording where it lies, as the last word does; the class after
// it still follows, so no successor is lost.
TEST(Grammar, AGapOfTheSentencePauseEndsASentenceAndKeepsWhatFollowedIt) {
    struct {
        std::string classes;
        int gap;
        int pause_pairs;
        std::string printout;
    } const cases[] = {
        {"AB|CA|B", 44100, sentence_pause_pairs,
         "[start]: A\n      A: B[end]\n      B: C[end]\n      C: A\n      D: \n      E: \n      F: \n"},
        {"AB|CA|B", 44100, 0,
         "[start]: A\n      A: B\n      B: C[end]\n      C: A\n      D: \n      E: \n      F: \n"},
        {"AB|CA", sentence_pause_pairs, sentence_pause_pairs,
         "[start]: A\n      A: B[end]\n      B: C[end]\n      C: A\n      D: \n      E: \n      F: \n"},
        {"AB|CA", sentence_pause_pairs - 1, sentence_pause_pairs,
         "[start]: A\n      A: B[end]\n      B: C\n      C: A\n      D: \n      E: \n      F: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classes + " " + std::to_string(c.gap) + " " + std::to_string(c.pause_pairs));
        grammar g;
        std::ostringstream out;
        // A pause of 0 turns sentence ends at gaps off, leaving only the last word's. The last two
        // cases fix the boundary: a gap equal to the pause ends a sentence, one pair less does
        // not.
        build_grammar(spoken_with_gaps(c.classes, c.gap), g, out, class_count, {c.pause_pairs, 0});
        print_grammar(g, out);
        EXPECT_EQ(out.str(), "Calculating grammar...done.\n" + c.printout);
    }
}

} // namespace
