#include "synthesis/follow.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/segmentation.h"
#include "run.h"

using namespace yammo;

namespace {

TEST(Follow, ARecordingsSentencesEndAtItsLongPauses) {
    // Words of 500 pairs, each followed by a pause whose length the table gives.
    struct {
        std::string classes;
        std::vector<int> gaps;
        std::vector<std::string> expected;
    } const cases[] = {
        // Twelve pauses: the five longest (from 66 % of the sorted list on) end sentences; the last
        // pause ends the recording, not a sentence.
        {"ABCDEFABCDEF",
         {10, 10, 900, 10, 10, 800, 10, 10, 700, 10, 500, 600},
         {"ABC", "DEF", "ABC", "DE", "F"}},
        {"ABCDEFABCDEF", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 900}, {"ABCDEFABCDEF"}},
        // Too few pauses to tell which end a sentence: one sentence.
        {"ABCA", {10, 900, 10, 10}, {"ABCA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classes);
        std::vector<werd> words;
        std::vector<werd> pauses;
        int at = 0;
        for (std::size_t k = 0; k < c.classes.size(); ++k) {
            words.emplace_back(at, at + 500, 0.0F, c.classes[k]);
            at += 500;
            pauses.emplace_back(at, at + c.gaps[k], 0.0F);
            at += c.gaps[k];
        }
        bool enough = false;
        std::ostringstream ignored;
        sort_pauses(pauses, enough, ignored);
        EXPECT_EQ(sentences_of(words, pauses, enough), c.expected);
    }
}

TEST(Follow, OnlyTheClassesThatHaveAWordHereAreFollowed) {
    class_lists lists;
    lists[class_index('A')] = {werd(0, 10, 0.0F, 'A')};
    lists[class_index('C')] = {werd(20, 30, 0.0F, 'C')};
    EXPECT_EQ(followable({"ABC", "BB", "CCD", "A"}, lists), (std::vector<std::string>{"AC", "CC", "A"}));
    EXPECT_TRUE(followable({"B", "DE"}, lists).empty());
}

} // namespace
