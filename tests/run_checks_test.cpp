#include "run_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "error.h"
#include "run.h"

using namespace yammo;

namespace {

std::string refusal(const std::function<void()>& check) {
    try {
        check();
    } catch (const yammo_error& e) {
        return e.what();
    }
    return "";
}

// The length that fits is the counted end of the last sentence whose real end a WAV file holds.
TEST(RunChecks, AnOutputTooLongSaysWhichLengthFits) {
    run_request request;
    request.output_name = "big.wav";
    output_plan fits;
    fits.passed_largest = true;
    fits.length = wav_max_pairs + 100;
    fits.ends = {10 * 44100, wav_max_pairs - 5, wav_max_pairs + 100};
    fits.counted_ends = {9 * 44100, 300 * 44100 + 7, 301 * 44100};
    output_plan none = fits;
    none.ends = {wav_max_pairs + 100};
    none.counted_ends = {301 * 44100};
    const std::string too_much = "big.wav: " + too_much_for_a_wav(fits.length);
    EXPECT_EQ(refusal([&] { check_output_fits(fits, request); }),
              too_much + "; with the same seed, -s 300 fits, or use --exact");
    EXPECT_EQ(refusal([&] { check_output_fits(none, request); }), too_much + "; use --exact");
    fits.passed_largest = false;
    EXPECT_EQ(refusal([&] { check_output_fits(fits, request); }), "");
}

TEST(RunChecks, NothingToFollowNamesTheRecordingOrTheRecordings) {
    run_request request;
    request.follow_name = "song.wav";
    class_lists words;
    words[class_index('C')].emplace_back(0, 10, 100.0F, 'C');
    const std::vector<std::string> sentences{"AB", "CAC", "D"};
    EXPECT_EQ(sentences_to_follow(sentences, words, request, {"talk.wav"}), std::vector<std::string>{"CC"});
    const std::string none = "song.wav: has no word in a class that ";
    const std::string rest = " a word in, so there is nothing to follow";
    EXPECT_EQ(refusal([&] { sentences_to_follow({"AB"}, words, request, {"talk.wav"}); }),
              none + "talk.wav has" + rest);
    EXPECT_EQ(refusal([&] {
                  sentences_to_follow({"AB"}, words, request, {"a.wav", "b.wav"});
              }),
              none + "the recordings have" + rest);
}

} // namespace
