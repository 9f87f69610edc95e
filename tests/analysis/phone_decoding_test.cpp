#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "analysis/phone_decoding.h"
#include "analysis/recogniser.h"
#include "support/espeak_file.h"

using namespace yammo;

namespace {

TEST(PhoneDecoding, HearsPhonesInOrderInsideTheRecording) {
    if (!std::filesystem::is_directory(default_model_dir)) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    const std::string text = "The weather is fine today, said the zebra to the cat.";
    const sample input = spoken_recording(text, "-v en-us -s 150");
    if (input.getLength() == 0) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    const std::vector<phone_take> phones = decode_phones(input, {}, find_speech_model(""), 0);
    // About ten phones a second of speech; a search that swallowed them would hear a handful.
    const double seconds = input.getLength() / 44100.0;
    EXPECT_GE(static_cast<double>(phones.size()), 5 * seconds);
    std::int64_t end = 0;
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
