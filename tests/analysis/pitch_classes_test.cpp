#include "analysis/pitch_classes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace yammo;

namespace {

std::string classes_of(const std::vector<float>& frequencies) {
    std::vector<werd> words;
    for (float f : frequencies) {
        words.emplace_back(0, 20000, f);
    }
    assign_classes(words);
    std::string letters;
    for (const werd& w : words) {
        letters += w.get_word_class();
    }
    return letters;
}

TEST(PitchClasses, SixBandsBetweenTheLowestAndTheClippedHighest) {
    struct {
        std::vector<float> frequencies;
        std::string expected;
    } const cases[] = {
        {{200, 260, 230, 500}, "ABAF"},                   // no clip: 250 is not above 260
        {{200, 260, 230, 600}, "AFDF"},                   // the outlier is clipped; 230 lies on a bound
        {{100, 200, 300, 400, 500, 600, 700}, "ABCDEFF"}, // bounds 200 ... 600 belong to the higher class
        {{500, 200, 300}, "FFF"},                         // first word highest: negative band width
        {{100, 300, 300}, "FFF"},                         // band width 0
        {{440.5F}, "F"},
        {{250, 250, 250}, "FFF"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(classes_of(c.frequencies), c.expected);
    }
}

TEST(PitchClasses, EachWordIsMeasuredOnItsOwnStretchAndTheSequenceIsPrinted) {
    // Words of 440.5 Hz-like blocks of 50 pairs and of 100 pairs, behind one silent pair.
    sample input;
    input.add_pair(0, 0);
    for (int i = 0; i < 44100; ++i) {
        input.add_pair((i / 50) % 2 ? -2000 : 2000, 0);
    }
    for (int i = 0; i < 44100; ++i) {
        input.add_pair((i / 100) % 2 ? -2000 : 2000, 0);
    }
    std::vector<werd> words{{1, 44100, 0.0F}, {44101, 88200, 0.0F}};
    sample window;
    std::ostringstream out;
    measure_words(input, window, words, out);
    assign_classes(words);
    print_class_sequence(words, out);
    EXPECT_NEAR(words[0].get_freq(), 440.0, 1.0);
    EXPECT_NEAR(words[1].get_freq(), 220.0, 1.0);
    EXPECT_EQ(out.str(), "calculating frequencies of words...done.\nSentence structure:\n[start]FF[end]\n");

    std::ostringstream empty;
    print_class_sequence({}, empty);
    EXPECT_EQ(empty.str(), "Sentence structure:\n[start][end]\n");
}

} // namespace
