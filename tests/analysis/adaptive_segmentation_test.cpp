#include "analysis/adaptive_segmentation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace yammo;

namespace {

// An activity from a picture of its frames, 10 ms each: '.' nothing, '-' faint, '#' clear.
speech_activity drawn(const std::string& frames) {
    speech_activity a;
    for (const char c : frames) {
        a.values.push_back(c == '#' ? 5.0F : c == '-' ? 0.1F : 0.0F);
    }
    return a;
}

std::string repeated(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// The words found, each as its first and last frame.
std::vector<std::pair<int, int>> words_of(const speech_activity& a, const word_limits& limits,
                                          std::vector<werd>* pauses = nullptr) {
    std::vector<werd> words;
    std::vector<werd> found_pauses;
    std::ostringstream out;
    locate_words_by_activity(a, speech_activity::last_pair(a.frames() - 1) + 1, limits, words, found_pauses,
                             out);
    EXPECT_EQ(out.str(), "parsing sample, locating words...done.\nparsing sample, locating pauses between "
                         "words...done.\n");
    if (pauses != nullptr) {
        *pauses = found_pauses;
    }
    std::vector<std::pair<int, int>> frames;
    for (const werd& w : words) {
        frames.emplace_back(speech_activity::frame_at(w.get_start()), speech_activity::frame_at(w.get_end()));
    }
    return frames;
}

TEST(AdaptiveSegmentation, AWordIsFollowedOutWhileAnythingRisesAndCloseStretchesAreOne) {
    const word_limits limits{60 * 441 / 10, 0};
    struct {
        const char* what;
        std::string frames;
        std::vector<std::pair<int, int>> words;
    } const cases[] = {
        {"faint edges belong to the word", "....--####---....", {{4, 12}}},
        {"a gap shorter than a pause joins", "..#######.....#######..", {{2, 20}}},
        {"a gap of a pause parts", "..#######" + repeated('.', 9) + "#######..", {{2, 8}, {18, 24}}},
        {"faint alone is no word", "...------------...", {}},
        // A run of frames stands for the middle halves of its ends and all between: 7 frames, 66 ms.
        {"shorter than the shortest word", "....######....", {}},
        {"just long enough", "....#######....", {{4, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(words_of(drawn(c.frames), limits), c.words);
    }
}

TEST(AdaptiveSegmentation, APauseIsTheGapBetweenTwoWordsFromAPausesLengthToTwoSeconds) {
    std::vector<werd> pauses;
    const std::string word = repeated('#', 20);
    words_of(drawn(word + repeated('.', 10) + word + repeated('.', 100) + word + repeated('.', 250) + word),
             {441, 0}, &pauses);
    ASSERT_EQ(pauses.size(), 2U); // the gap of 2.5 s is too long to be one
    EXPECT_NEAR(pauses[0].get_length(), 10 * 441, 441);
    EXPECT_NEAR(pauses[1].get_length(), 100 * 441, 441);
}

TEST(AdaptiveSegmentation, ALongWordIsSplitAtItsQuietestFramesIntoPartsNoShorterThanTheShortest) {
    // 3 s of sound, least active at 0.5 s (too near the start to split there), then at 2.0 s and 1.2 s.
    speech_activity a = drawn(repeated('#', 300));
    a.values[50] = 0.6F;
    a.values[200] = 0.7F;
    a.values[120] = 0.8F;
    std::vector<werd> words{{0, 300 * 441, 0.0F}};
    split_long_words(a, {60 * 441, 1500 * 441 / 10}, words);
    ASSERT_EQ(words.size(), 3U);
    EXPECT_EQ(speech_activity::frame_at(words[0].get_end()), 120);
    EXPECT_EQ(speech_activity::frame_at(words[1].get_end()), 200);
    for (std::size_t k = 0; k + 1 < words.size(); ++k) {
        EXPECT_EQ(words[k + 1].get_start(), words[k].get_end() + 1); // no pair in two words
    }
    std::vector<werd> never{{0, 300 * 441, 0.0F}};
    split_long_words(a, {60 * 441, 0}, never);
    EXPECT_EQ(never.size(), 1U);
}

} // namespace
