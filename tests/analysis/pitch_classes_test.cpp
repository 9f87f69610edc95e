#include "analysis/pitch_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace yammo;

namespace {

std::string classes_of(const std::vector<float>& frequencies, const class_setting& setting = {}) {
    std::vector<werd> words;
    for (float f : frequencies) {
        words.emplace_back(0, 20000, f);
    }
    assign_classes(words, setting);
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

TEST(PitchClasses, OtherCountsAndBandRules) {
    struct {
        std::vector<float> frequencies;
        class_setting setting;
        std::string expected;
    } const cases[] = {
        // Equal widths, with the outlier clip, into other counts.
        {{100, 200, 300, 400, 500, 600, 700}, {3, band_rule::equal}, "AABBCCC"},
        {{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300},
         {12, band_rule::equal},
         "ABCDEFGHIJKLL"},
        {{100, 300, 300}, {2, band_rule::equal}, "BBB"}, // no width: all in the highest
        // Log: 100 to 800 Hz in three bands of an octave each, bounds at 200 and 400 Hz.
        {{100, 150, 199, 201, 399, 401, 800}, {3, band_rule::log}, "AAABBCC"},
        {{0, 100, 800}, {3, band_rule::log}, "AAC"}, // a word with no crossing has no interval: A
        {{5000, 100, 110, 120, 130}, {2, band_rule::log}, "BAAAA"}, // no clip: the range is the words'
        {{250, 250}, {4, band_rule::log}, "DD"},
        // Quantile: as many in each, in whatever order they come, ties kept together.
        {{9, 1, 8, 2, 7, 3}, {3, band_rule::quantile}, "CACABB"},
        {{1, 2, 3, 4, 5}, {2, band_rule::quantile}, "AABBB"},
        {{5, 5, 5, 5}, {2, band_rule::quantile}, "BBBB"},
        {{300}, {6, band_rule::quantile}, "F"},
        {{}, {4, band_rule::quantile}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(classes_of(c.frequencies, c.setting), c.expected);
    }
}

TEST(PitchClasses, QuantileBandsHoldWithinOneWordOfTheirShare) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> pitch(60, 4000);
    for (const int words : {5, 12, 57, 172, 1000}) {
        for (int count = fewest_classes; count <= max_class_count; ++count) {
            SCOPED_TRACE(std::to_string(words) + " words, " + std::to_string(count) + " classes");
            std::vector<float> frequencies(static_cast<std::size_t>(words));
            std::generate(frequencies.begin(), frequencies.end(), [&] { return pitch(random); });
            const std::string classes = classes_of(frequencies, {count, band_rule::quantile});
            const double share = static_cast<double>(words) / count;
            for (char c = 'A'; c < 'A' + count; ++c) {
                EXPECT_LE(std::abs(std::count(classes.begin(), classes.end(), c) - share), 1.0) << c;
            }
            EXPECT_EQ(classes.find_first_not_of(std::string("ABCDEFGHIJKL").substr(0, count)),
                      std::string::npos);
        }
    }
}

TEST(PitchClasses, AWordWithNoVoiceTakesTheClassOfTheNearestVoicedWordInTime) {
    // Voiced words at 100 and 150 Hz around unvoiced ones, which the bands leave out.
    std::vector<werd> words{
        {0, 1000, 100.0F}, {1100, 2000, 0.0F}, {2900, 3000, 0.0F}, {3100, 4000, 150.0F}, {4500, 5000, 0.0F}};
    const std::vector<bool> voiced{true, false, false, true, false};
    std::vector<int> class_from;
    assign_classes(words, {2, band_rule::equal}, voiced, &class_from);
    std::string letters;
    for (const werd& w : words) {
        letters += w.get_word_class();
    }
    EXPECT_EQ(letters, "AABBB");
    EXPECT_EQ(class_from, (std::vector<int>{-1, 0, 3, -1, 3}));
    const pitch_bands bands = find_bands(words, {2, band_rule::equal}, voiced);
    EXPECT_EQ(bands.min_freq, 100.0F);
    EXPECT_EQ(bands.bound(1), 125.0);

    // With no voiced word at all, every word is A.
    std::vector<werd> none{{0, 1000, 0.0F}, {1100, 2000, 0.0F}};
    assign_classes(none, {}, {false, false}, &class_from);
    EXPECT_EQ(std::string() + none[0].get_word_class() + none[1].get_word_class(), "AA");
    EXPECT_EQ(class_from, (std::vector<int>{-1, -1}));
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
