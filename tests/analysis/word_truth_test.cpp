#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run.h"
#include "support/analysed.h"
#include "support/degrade.h"
#include "support/spoken_truth.h"
#include "support/word_score.h"

using namespace yammo;

namespace {

// The adaptive analysis's words and pauses of `input`, as stretches of pairs.
std::pair<std::vector<stretch>, std::vector<stretch>> cut(const sample& input) {
    run_request request;
    request.threshold = {true, 0};
    const run_objects run = analysed(input, request);
    std::vector<stretch> words;
    for (const werd& w : run.words) {
        words.push_back({w.get_start(), w.get_end() + 1}); // a record holds its end pair
    }
    std::vector<stretch> pauses;
    for (const werd& p : run.pauses) {
        pauses.push_back({p.get_start(), p.get_end() + 1});
    }
    return {words, pauses};
}

// Fluent sentences in two voices and rates, clean and in every kind of degraded copy: the words the
// adaptive analysis cuts are the words spoken, whole, and its pauses lie between them.
TEST(WordTruth, AutoKeepsEveryWordWholeOnTheCleanAndEveryDegradedCopy) {
    const degraded copies[] = {
        {degradation::none, 0},        {degradation::gain, -24},     {degradation::white_noise, 20},
        {degradation::pink_noise, 20}, {degradation::hum_50, 15},    {degradation::hum_60, 15},
        {degradation::dither, 0},      {degradation::music_bed, 15}, {degradation::chord_bed, 15},
        {degradation::mp3, 30},
    };
    for (const voice_setting& voice : {truth_voices()[1], truth_voices()[2]}) {
        SCOPED_TRACE(voice.name());
        const spoken_text talk = speak(truth_texts()[0] + " " + truth_texts()[1], voice);
        if (talk.words.empty()) {
            GTEST_SKIP() << "espeak-ng is needed";
        }
        std::vector<stretch> truth;
        for (const spoken_word& w : talk.words) {
            truth.push_back({w.start, w.end});
        }
        double clean_coverage = 0;
        for (const degraded& how : copies) {
            SCOPED_TRACE(how.name());
            const auto [words, pauses] = cut(degrade(talk.pairs, how));
            const word_score s = score_segmentation(truth, words, pauses);
            if (how.kind == degradation::none) {
                clean_coverage = s.coverage();
            }
            EXPECT_GE(s.coverage(), 0.92) << score_row(s);
            EXPECT_NEAR(s.coverage(), clean_coverage, 0.05) << score_row(s);
            EXPECT_LE(s.start_lost_ms(), 15) << score_row(s);
            EXPECT_LE(s.end_lost_ms(), 15) << score_row(s);
            EXPECT_LE(s.inside_share(), 0.25) << score_row(s);
            EXPECT_LE(s.false_pause_share(), 0.10) << score_row(s);
            // A pluck of the music bed inside a short pause is sound, and may join the words around it.
            EXPECT_GE(s.pause_recall(), 0.7) << score_row(s);
            EXPECT_LE(s.outside_share(), 0.10) << score_row(s); // and not by taking in the silences
        }
    }
}

} // namespace
