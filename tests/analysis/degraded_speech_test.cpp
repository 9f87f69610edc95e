/*
 * Checks that the automatic threshold copes with recordings that are quieter or noisier than the
 * clean one. A script is spoken by espeak-ng and analysed once clean, and that run becomes the
 * reference; each degraded copy is then analysed the same way and compared with it by number of
 * words, mean word frequency and pauses found again. The test is skipped when there is no speech
 * to work on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "audio/source.h"
#include "run.h"
#include "support/analysed.h"
#include "support/degrade.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

const char* script =
    "Good morning, and welcome back to the show. Today we are talking about the weather, the traffic on the "
    "bridge, and why nobody ever calls in before nine. Stay with us. The phones are open, and the coffee is "
    "still hot. Our first caller is on the line from the harbour. Go ahead, you are on the air. Thank you. I "
    "wanted to say that the ferry was late again this morning, and nobody told us why.";

// The script as espeak-ng speaks it, read as yammo reads it; empty when espeak-ng is missing.
sample spoken_script() {
    // The recording is written into this folder and must be read while the folder is still in
    // scope.
    scratch_dir dir;
    // The script goes to the shell inside double quotes, so it must hold no double quote, dollar
    // sign, backquote or backslash.
    const std::string command =
        "espeak-ng -v en-us -s 160 -w '" + dir.file("talk.wav") + "' \"" + script + "\" 2>/dev/null";
    sample pairs;
    // A non-zero status gives an empty sample, which the test takes as its sign to skip.
    if (std::system(command.c_str()) != 0) {
        return pairs;
    }
    read_recording_pairs(dir.file("talk.wav"), pairs);
    return pairs;
}

run_objects analyse(const sample& input, threshold_setting threshold) {
    run_request request;
    request.threshold = threshold;
    return analysed(input, request);
}

// How many of `expected` overlap a pause of `found` by at least half their length.
int pauses_found(const std::vector<werd>& expected, const std::vector<werd>& found) {
    int count = 0;
    for (const werd& e : expected) {
        for (const werd& f : found) {
            // Negative when the two pauses lie apart, so those never count for a pause of positive
            // length.
            const int overlap = std::min(e.get_end(), f.get_end()) - std::max(e.get_start(), f.get_start());
            // For an expected pause of 1000 pairs, an overlap of 500 counts and one of 499 does
            // not.
            if (2 * overlap >= e.get_length()) {
                ++count;
                // Stops at the first match, so an expected pause that was found in several pieces
                // counts once.
                break;
            }
        }
    }
    return count;
}

double mean_frequency(const std::vector<werd>& words) {
    double sum = 0;
    for (const werd& w : words) {
        sum += w.get_freq();
    }
    return words.empty() ? 0 : sum / static_cast<double>(words.size());
}

TEST(DegradedSpeech, AutoFindsAboutTheSameWordsAndPausesAtAnyLevelAndUnderNoise) {
    const sample clean = spoken_script();
    if (clean.getLength() == 0) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    const threshold_setting automatic{true, 0};
    // The reference is the clean run itself, not the script's true word bounds: the test measures
    // how steady the analysis is.
    const run_objects reference = analyse(clean, automatic);
    const auto words = static_cast<double>(reference.words.size());
    ASSERT_GE(words, 10);
    ASSERT_GE(reference.pauses.size(), 8U);

    const degraded cases[] = {
        {degradation::gain, -24},       {degradation::gain, -12},       {degradation::gain, 0},
        {degradation::white_noise, 20}, {degradation::white_noise, 10}, {degradation::pink_noise, 20},
        {degradation::pink_noise, 10},  {degradation::hum_50, 6},       {degradation::hum_60, 10},
        {degradation::dither, 0},       {degradation::music_bed, 10},   {degradation::music_bed, 6},
    };
    for (const degraded& how : cases) {
        SCOPED_TRACE(how.name());
        const run_objects run = analyse(degrade(clean, how), automatic);
        // A fifth either way: with 40 reference words, from 32 to 48 pass.
        EXPECT_NEAR(static_cast<double>(run.words.size()), words, 0.2 * words);
        // Noise that crossed zero would raise every word's frequency, and so its class.
        EXPECT_LE(mean_frequency(run.words), 1.1 * mean_frequency(reference.words));
        // The cast rounds down: of 8 reference pauses, 5.6 becomes 5 that must be found.
        EXPECT_GE(pauses_found(reference.pauses, run.pauses),
                  static_cast<int>(0.7 * reference.pauses.size()));
    }
}

} // namespace
