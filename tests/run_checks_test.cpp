#include "run_checks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "error.h"
#include "run.h"
#include "support/espeak_file.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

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

// The recipe's equal bands clip a lone high word, and when the recording's first word is its lowest and
// the next more than twice it, that leaves the bands no width: every word is F. One class holding more
// than 80 % of the words is warned of, with the bands that part them.
TEST(RunChecks, OneClassHoldingMostOfTheWordsIsWarnedOfWithTheQuantileBands) {
    const std::vector<float> first_lowest = {100, 250, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240};
    const std::vector<float> spread = {100, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 120};
    const std::string crowded =
        "talk.wav: class F holds 100 % of the words (12 of 12), so the grammar has next to one class to "
        "walk (a few words far from the rest stretch the bands); try --bands quantile, which gives each "
        "class as many words";
    const struct {
        const char* what;
        std::vector<float> pitches;
        band_rule bands;
        bool recognised;
        std::string warning; // empty: none
    } cases[] = {
        {"the first word the lowest", first_lowest, band_rule::equal, false, crowded},
        {"recognised words alike", first_lowest, band_rule::equal, true, crowded},
        {"bands of equal interval", first_lowest, band_rule::log, false, ""},
        {"the quantile bands themselves", first_lowest, band_rule::quantile, false, ""},
        {"pitches spread over the bands", spread, band_rule::equal, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_request request;
        request.classes.bands = c.bands;
        request.recognise = c.recognised;
        run_objects run;
        for (int i = 0; i < 10 * 44100; ++i) {
            run.input.add_pair(0, 0);
        }
        for (std::size_t k = 0; k < c.pitches.size(); ++k) {
            const int start = static_cast<int>(k) * 30000;
            run.words.emplace_back(start, start + 20000, c.pitches[k]);
            run.pauses.emplace_back(start + 20001, start + 29999, 0.0F);
        }
        run.enough_pauses = true;
        assign_classes(run.words, request.classes, run.voiced, &run.class_from);
        const findings f = what_was_found(run, request);
        std::vector<std::string> warnings;
        check_analysis(f, {"talk.wav"}, [&](const std::string& w) { warnings.push_back(w); });
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
    }
}

// -p with recognised words whose gaps give too few pauses is never dropped in silence; what to try is
// not a threshold, which decides no recognised word.
TEST(RunChecks, TooFewPausesBetweenRecognisedWordsAreWarnedOfWhenAskedFor) {
    // Whatever the threshold, the recogniser's pauses are the silences between its words: no threshold
    // to try.
    const std::string few = "talk.wav: pauses not used: only 8 found, and more than 10 are needed; the "
                            "recording has few silences of 0.07 to 2 s between its words";
    const struct {
        bool asked;
        bool automatic;
        std::vector<std::string> warnings;
    } cases[] = {
        {true, false, {few}},
        {true, true, {few}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + std::to_string(c.automatic));
        findings f;
        f.words = 100;
        f.pauses = 8;
        f.recognised = true;
        f.pauses_asked = c.asked;
        f.enough_pauses = false;
        f.threshold.automatic = c.automatic;
        std::vector<std::string> warnings;
        check_analysis(f, {"talk.wav"}, [&](const std::string& w) { warnings.push_back(w); });
        EXPECT_EQ(warnings, c.warnings);
    }
}

// The example talk, spoken as scripts/example speaks it, spreads its words over the classes, whichever
// way they are found: the warning is not for ordinary speech.
TEST(RunChecks, TheExampleTalkHasNoCrowdedClass) {
    scratch_dir dir;
    std::ifstream script(std::string(YAMMO_SOURCE_DIR) + "/examples/talk_radio.txt");
    const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    if (!speak_to_file(dir.file("talk.wav"), text, "-v en-us -s 165")) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    for (const char* threshold : {"1500", "auto"}) {
        SCOPED_TRACE(threshold);
        const program_result r =
            run_yammo(dir.path(), "", {"--threshold", threshold, "-s", "5", "--seed", "1", "talk.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("holds"), std::string::npos) << r.err;
    }
}

} // namespace
