#include "synthesis/word_chain.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

using namespace yammo;

namespace {

// Words a tenth of a second apart, and a second apart where a sentence ends (at "|").
struct recording {
    std::vector<werd> words;
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> sentences;
};

recording said(const std::string& text) {
    recording r;
    r.sentences.emplace_back();
    std::istringstream in(text);
    int at = 0;
    for (std::string w; in >> w;) {
        if (w == "|") {
            at += 44100;
            r.sentences.emplace_back();
            continue;
        }
        r.words.emplace_back(at, at + 8000, 0.0F);
        r.texts.push_back(w);
        r.sentences.back().push_back(w);
        at += 8000 + 4410;
    }
    return r;
}

// Whether `run` occurs, word for word, inside one of the sentences.
bool occurs(const std::vector<std::vector<std::string>>& sentences, const std::vector<std::string>& run) {
    for (const auto& s : sentences) {
        for (std::size_t k = 0; k + run.size() <= s.size(); ++k) {
            if (std::equal(run.begin(), run.end(), s.begin() + static_cast<std::ptrdiff_t>(k))) {
                return true;
            }
        }
    }
    return false;
}

// Over many seeds and every order: every order + 1 words in a row were said in that row, the first word
// began a sentence and the last ended one; and the walks are not all one.
TEST(WordChain, EveryRunOfOrderPlusOneWordsWasSaidAndSentencesBeginAndEndAsTheirsDid) {
    const recording r = said("the cat sat on the mat and the dog sat on the cat | the dog ran | "
                             "on the mat the cat sat down");
    std::set<std::string> firsts;
    std::set<std::string> lasts;
    for (const auto& s : r.sentences) {
        firsts.insert(s.front());
        lasts.insert(s.back());
    }
    for (int order = lowest_word_order; order <= highest_word_order; ++order) {
        SCOPED_TRACE(order);
        const word_chain chain = build_word_chain(r.words, r.texts, order);
        std::set<std::vector<int>> different;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            std::mt19937 random(seed);
            const draw_fn draw = [&random] { return static_cast<int>(random() >> 1); };
            const std::vector<int> walk = walk_words(chain, draw);
            ASSERT_FALSE(walk.empty());
            different.insert(walk);
            std::vector<std::string> texts;
            for (const int k : walk) {
                texts.push_back(r.texts[static_cast<std::size_t>(k)]);
            }
            EXPECT_TRUE(firsts.contains(texts.front())) << texts.front();
            EXPECT_TRUE(lasts.contains(texts.back())) << texts.back();
            const std::size_t n = std::min(texts.size(), static_cast<std::size_t>(order) + 1);
            for (std::size_t k = 0; k + n <= texts.size(); ++k) {
                const std::vector<std::string> run(texts.begin() + static_cast<std::ptrdiff_t>(k),
                                                   texts.begin() + static_cast<std::ptrdiff_t>(k + n));
                EXPECT_TRUE(occurs(r.sentences, run)) << "seed " << seed << ", at " << k;
            }
        }
        EXPECT_GT(different.size(), 3U);
    }
}

// Past the cap, a walk ends at the first word that ended a sentence of the recording, whatever came
// before it there, and runs on where none did.
TEST(WordChain, ACappedWalkEndsAtItsFirstPossibleEndPastTheCap) {
    const recording r = said("one two three four five six | seven three");
    struct {
        int most_words;
        std::vector<std::string> expected;
    } const cases[] = {
        {0, {"one", "two", "three", "four", "five", "six"}},
        {1, {"one", "two", "three"}},
        {3, {"one", "two", "three"}},
        {4, {"one", "two", "three", "four", "five", "six"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.most_words);
        const word_chain chain = build_word_chain(r.words, r.texts, 2, c.most_words);
        // Always the first follower recorded: the recording's own first sentence, word by word.
        std::vector<std::string> texts;
        for (const int k : walk_words(chain, [] { return 0; })) {
            texts.push_back(r.texts[static_cast<std::size_t>(k)]);
        }
        EXPECT_EQ(texts, c.expected);
    }
}

TEST(WordChain, ASentenceWithNothingAfterItsLastWordEndsThere) {
    const recording r = said("only");
    const word_chain chain = build_word_chain(r.words, r.texts, 2);
    EXPECT_EQ(walk_words(chain, [] { return 7; }), std::vector<int>{0});
    EXPECT_TRUE(walk_words(build_word_chain({}, {}, 2), [] { return 0; }).empty());
}

} // namespace
