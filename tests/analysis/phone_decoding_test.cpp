#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "analysis/phone_decoding.h"
#include "analysis/recogniser.h"
#include "support/spoken_truth.h"

using namespace yammo;

namespace {

// espeak-ng's sentences, every word's bounds known: the phones follow one another inside the
// recording, and lie where the words are, not in the pauses between them.
TEST(PhoneDecoding, HearsPhonesInOrderWhereTheWordsAre) {
    if (!std::filesystem::is_directory(default_model_dir)) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    const spoken_text talk =
        speak("The weather is fine today, said the zebra to the cat. It was not.", truth_voices()[0]);
    if (talk.words.empty()) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    const sample& input = talk.pairs;
    const std::vector<phone_take> phones = decode_phones(input, {}, find_speech_model(""), 0);
    // About ten phones a second of speech; a search that swallowed them would hear a handful.
    const double seconds = input.getLength() / 44100.0;
    EXPECT_GE(static_cast<double>(phones.size()), 5 * seconds);
    std::int64_t end = 0;
    std::int64_t inside_words = 0;
    std::int64_t all = 0;
    for (const phone_take& p : phones) {
        SCOPED_TRACE(p.phone + " at " + std::to_string(p.first));
        EXPECT_FALSE(p.phone.empty());
        EXPECT_TRUE(std::all_of(p.phone.begin(), p.phone.end(), [](char c) { return std::isupper(c); }))
            << "a silence or a noise is no phone";
        EXPECT_GE(p.first, end);
        EXPECT_GE(p.count, 441); // a frame at least
        end = p.first + p.count;
        EXPECT_LE(end, input.getLength());
        EXPECT_GT(p.confidence, 0);
        EXPECT_LT(p.confidence, 1);
        all += p.count;
        for (const spoken_word& w : talk.words) {
            inside_words += std::max<std::int64_t>(0, std::min<std::int64_t>(end, w.end) -
                                                          std::max<std::int64_t>(p.first, w.start));
        }
    }
    std::int64_t word_pairs = 0;
    for (const spoken_word& w : talk.words) {
        word_pairs += w.end - w.start;
    }
    // Most of the words are heard as phones, and less than half of the pauses, whose edges lie
    // in the words' margins (they cover 90 % and a third).
    const auto pause_pairs = static_cast<double>(input.getLength() - word_pairs);
    EXPECT_GE(static_cast<double>(inside_words), 0.75 * static_cast<double>(word_pairs));
    EXPECT_LE(static_cast<double>(all - inside_words), 0.5 * pause_pairs);
}

// Cut into pieces of half a second, each heard by a decoder of its own: the same phones on one thread or
// four, in order however the pieces meet.
TEST(PhoneDecoding, AnyNumberOfThreadsHearsTheSamePhones) {
    if (!std::filesystem::is_directory(default_model_dir)) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    const spoken_text talk = speak("A zebra and a cat went out. The weather was fine.", truth_voices()[0]);
    if (talk.words.empty()) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    const speech_model model = find_speech_model("");
    std::vector<werd> speech;
    for (const spoken_word& w : talk.words) {
        speech.emplace_back(w.start, w.end - 1, 0.0F);
    }
    ASSERT_GE(decoder_input_of(talk.pairs, speech, 0.5).pieces.size(), 3U);
    const auto one = decode_phones(talk.pairs, speech, model, 1, {}, 0.5);
    const auto four = decode_phones(talk.pairs, speech, model, 4, {}, 0.5);
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(one.size(), four.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
        EXPECT_EQ(one[k].phone, four[k].phone) << k;
        EXPECT_EQ(one[k].first, four[k].first) << k;
        EXPECT_EQ(one[k].count, four[k].count) << k;
        EXPECT_EQ(one[k].confidence, four[k].confidence) << k;
        if (k > 0) {
            EXPECT_GE(one[k].first, one[k - 1].first + one[k - 1].count) << k;
        }
    }
}

TEST(PhoneDecoding, RanksEachTakeAmongTheTakesOfItsPhone) {
    std::vector<phone_take> takes{{"AH", 0, 1, 0}, {"S", 1, 1, 0},  {"AH", 2, 1, 0},
                                  {"AH", 3, 1, 0}, {"AH", 4, 1, 0}, {"S", 5, 1, 0}};
    rank_phone_confidences(takes, {-10, 5, 30, -10, -50, 5});
    const std::vector<double> expected{(1 + 1) / 4.0, 0.5, 3.5 / 4, 2 / 4.0, 0.5 / 4, 0.5};
    for (std::size_t k = 0; k < takes.size(); ++k) {
        EXPECT_DOUBLE_EQ(takes[k].confidence, expected[k]) << k;
    }
}

} // namespace
