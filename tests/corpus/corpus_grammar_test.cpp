#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corpus/corpus_grammar.h"

using namespace yammo;

namespace {

// A corpus whose recordings' words have these classes, in order.
corpus of_classes(const std::vector<std::string>& recordings) {
    corpus c;
    for (const std::string& classes : recordings) {
        c.sources.push_back({"", 0, 0, 0, {}, {}, c.words.size(), classes.size()});
        for (const char letter : classes) {
            const int at = static_cast<int>(c.words.size()) * 100;
            c.words.emplace_back(at, at + 50, 0.0F, letter);
        }
    }
    return c;
}

std::string successors_of(const grammar& g) {
    std::string text;
    for (int k = 0; k < g.count; ++k) {
        text += std::string(1, static_cast<char>('A' + k)) + ":" +
                std::string(g.successors[static_cast<std::size_t>(k)].begin(),
                            g.successors[static_cast<std::size_t>(k)].end()) +
                " ";
    }
    return text;
}

TEST(CorpusGrammar, ClassesFollowOneAnotherOnlyWithinARecording) {
    struct {
        std::vector<std::string> recordings;
        char first;
        std::string successors; // X: a sentence may end there
    } const cases[] = {
        {{"BABC"}, 'B', "A:B B:AC C:X D: E: F: "},        // one recording: its own grammar
        {{"AB", "CA"}, 'A', "A:BX B:X C:A D: E: F: "},    // no B to C across the join
        {{"", "DD", "AD"}, 'D', "A:D B: C: D:DX E: F: "}, // a recording without words adds nothing
        {{"CA", "CB", "C"}, 'C', "A:X B:X C:ABX D: E: F: "},
    };
    for (const auto& c : cases) {
        const corpus pool = of_classes(c.recordings);
        grammar g;
        std::ostringstream out;
        build_corpus_grammar(pool, {}, g, out);
        EXPECT_EQ(out.str(), "Calculating grammar...done.\n");
        EXPECT_EQ(g.first_class, c.first);
        EXPECT_EQ(successors_of(g), c.successors);
        EXPECT_TRUE(g.memory.followers.empty());
    }
}

TEST(CorpusGrammar, ASentenceEndsAtEveryRecordingsLongGapsToo) {
    corpus pool = of_classes({"ABC", "CAB"});
    const auto later = [&pool](std::size_t k, int pairs) {
        const werd& w = pool.words[k];
        pool.words[k] = werd(w.get_start() + pairs, w.get_end() + pairs, 0.0F, w.get_word_class());
    };
    later(1, 44100); // a second after A, and after B; then after the second recording's C
    later(2, 88200);
    later(4, 44100);
    later(5, 44100);
    grammar g;
    std::ostringstream out;
    build_corpus_grammar(pool, {2, false}, g, out, {sentence_pause_pairs, 9});
    EXPECT_EQ(successors_of(g), "A:BX B:CX C:AX D: E: F: "); // gaps after A, B, C and each last word
    EXPECT_EQ(g.memory.followers.at("AB"), (std::vector<std::pair<char, int>>{{'C', 1}, {'X', 2}}));
    EXPECT_EQ(g.most_words, 9);
}

TEST(CorpusGrammar, ALongerMemoryCountsWhatFollowedInEveryRecording) {
    const corpus pool = of_classes({"AB", "ABA"});
    grammar g;
    std::ostringstream out;
    build_corpus_grammar(pool, {2, true}, g, out);
    using followers = std::vector<std::pair<char, int>>;
    EXPECT_EQ(g.memory.followers.at("A"), (followers{{'B', 2}, {'X', 1}}));
    EXPECT_EQ(g.memory.followers.at("B"), (followers{{'A', 1}, {'X', 1}}));
    EXPECT_EQ(g.memory.followers.at("AB"), (followers{{'A', 1}, {'X', 1}}));
    EXPECT_EQ(g.memory.followers.at("BA"), (followers{{'X', 1}})); // joined, BA would be followed by B too
}

} // namespace
