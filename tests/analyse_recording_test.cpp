#include "analyse_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <sstream>

#include "analysis/pitch_meter.h"
#include "audio/source.h"
#include "corpus/analysed_input.h"
#include "corpus_generation.h"
#include "run.h"
#include "support/analysed.h"
#include "support/espeak_file.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

struct asked {
    const char* what;
    bool recognise;
    bool automatic;
    pitch_measure pitch;
    const char* segmenter;
    const char* meter;
};

const asked requests[] = {
    {"the defaults", false, false, pitch_measure::zc, "threshold", "zc"},
    {"-t auto", false, true, pitch_measure::zc, "auto", "zc"},
    {"--pitch f0", false, false, pitch_measure::f0, "threshold", "f0"},
    {"-t auto --pitch f0", false, true, pitch_measure::f0, "auto", "f0"},
    {"--recognise", true, false, pitch_measure::zc, "recogniser", "zc"},
    {"--recognise -t auto", true, true, pitch_measure::f0, "recogniser", "f0"},
};

run_request request_of(const asked& a) {
    run_request request;
    request.recognise = a.recognise;
    request.threshold.automatic = a.automatic;
    request.pitch = a.pitch;
    return request;
}

} // namespace

TEST(RecordingAnalysis, ARequestOpensTheSegmenterAndPitchMeterItAsksFor) {
    for (const asked& a : requests) {
        SCOPED_TRACE(a.what);
        const run_request request = request_of(a);
        EXPECT_EQ(open_segmenter(segmenter_name_of(request), segmenter_settings_of(request))->name(),
                  a.segmenter);
        EXPECT_EQ(open_pitch_meter(pitch_meter_name_of(request))->name(), a.meter);
    }
}

// Every piece of the output is led by the input's first pair, as the recipe's window kept it, whichever
// segmenter found the words: the generation takes it from the recording, not from what the analysis left.
TEST(RecordingAnalysis, EveryPieceIsLedByTheInputsFirstPairWhateverTheSegmenter) {
    const sample spoken = spoken_recording("one two three. four five six.", "-v en-us -s 120");
    if (spoken.getLength() == 0) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    sample input;
    input.add_pair(1234, -4321);
    input.append(sample(spoken));
    for (const asked& a : requests) {
        if (a.recognise) {
            continue; // the recogniser's words are tested with its model
        }
        SCOPED_TRACE(a.what);
        run_request request = request_of(a);
        request.input_name = "spoken.wav";
        request.target_pairs = 2 * 44100;
        request.draw = seeded_draws(3);
        run_objects run = analysed(input, request);
        ASSERT_FALSE(run.words.empty());
        generated_output made;
        made.stretches = std::make_unique<sample_stretches>(run.input);
        std::ostringstream out;
        generate_from_pool(pool_of_one(run, request.input_name), request, made, out);
        ASSERT_FALSE(made.output.splices.empty());
        for (const output_plan::splice& piece : made.output.splices) {
            ASSERT_TRUE(piece.kept);
            EXPECT_EQ(piece.kept_left, 1234);
            EXPECT_EQ(piece.kept_right, -4321);
        }
    }
}

namespace {

// Tones of a voice's pitch and its harmonics, followed by digital silence, as an edited talk holds between
// its words, or by a faint hiss of a step or two, which is not a pause: crossing zero so often, it is
// too high. 12 words, and 8 pauses with the silences before and after.
sample tones_between_silence_and_hiss() {
    sample s;
    std::uint32_t seed = 1;
    const auto noise = [&seed] { // about two steps either way, the same on every run
        int sum = 0;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1664525U + 1013904223U;
            sum += (k % 2 == 0 ? 1 : -1) * static_cast<int>(seed >> 30);
        }
        return sum;
    };
    const auto silence = [&](double seconds, bool hiss) {
        for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
            const int v = hiss ? noise() : 0;
            s.add_pair(v, v);
        }
    };
    silence(0.2, false);
    for (int k = 0; k < 12; ++k) {
        const double f = 110 + 35 * (k % 5);
        for (int i = 0; i < static_cast<int>((0.45 + 0.05 * (k % 3)) * 44100); ++i) {
            double v = 0;
            for (int h = 1; h <= 8; ++h) {
                v += std::sin(2 * std::numbers::pi * h * f * i / 44100.0) / h;
            }
            s.add_pair(static_cast<int>(6000 * v), static_cast<int>(6000 * v));
        }
        silence(0.12 + 0.05 * (k % 4), k % 2 == 1 && k < 11);
    }
    return s;
}

std::vector<werd> in_time_order(std::vector<werd> records) {
    std::sort(records.begin(), records.end(),
              [](const werd& a, const werd& b) { return a.get_start() < b.get_start(); });
    return records;
}

} // namespace

// A copy at another rate, cut at its own rate, is cut where the recording is, to within a chunk (0.02 s),
// with the same pauses, and its places are pairs at 44100 as the recording's are.
TEST(RecordingAnalysis, ACopyAtAnotherRateIsCutAsTheRecordingIs) {
    const sample original = tones_between_silence_and_hiss();
    const scratch_dir dir;
    run_request request;
    request.threshold = {false, 1500};
    write_wav(dir.file("44100.wav"), original);
    const analysed_input at_44100 = analyse_input(dir.file("44100.wav"), request);
    ASSERT_EQ(at_44100.words.size(), 12U);
    ASSERT_EQ(at_44100.pauses.size(), 8U);
    for (const int rate : {48000, 22050, 16000}) {
        SCOPED_TRACE(rate);
        const std::string copy = dir.file(std::to_string(rate) + ".wav");
        const std::string sox =
            "sox -q -D '" + dir.file("44100.wav") + "' -r " + std::to_string(rate) + " '" + copy + "'";
        ASSERT_EQ(std::system(sox.c_str()), 0) << sox;
        const analysed_input found = analyse_input(copy, request);
        EXPECT_NEAR(found.pairs, at_44100.pairs, 2); // as the converters round the lengths
        for (const auto& [theirs, ours] :
             {std::pair{&found.words, &at_44100.words}, std::pair{&found.pauses, &at_44100.pauses}}) {
            const std::vector<werd> a = in_time_order(*theirs);
            const std::vector<werd> b = in_time_order(*ours);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t k = 0; k < a.size(); ++k) {
                EXPECT_NEAR(a[k].get_start(), b[k].get_start(), 883) << k;
                EXPECT_NEAR(a[k].get_end(), b[k].get_end(), 883) << k;
            }
        }
    }
}

// A recording held at its own rate, as a fixed threshold reads it, is converted to 44100 for an analysis
// that needs it, -t auto's, and gives what the recording read at 44100 gives.
TEST(RecordingAnalysis, ARecordingAtItsOwnRateIsConvertedForAnAnalysisMadeAt44100) {
    const scratch_dir dir;
    write_wav(dir.file("44100.wav"), tones_between_silence_and_hiss());
    const std::string sox =
        "sox -q -D '" + dir.file("44100.wav") + "' -r 48000 '" + dir.file("48000.wav") + "'";
    ASSERT_EQ(std::system(sox.c_str()), 0) << sox;
    sample own_rate;
    read_recording_pairs(dir.file("48000.wav"), own_rate, {.keep_rate = true});
    ASSERT_EQ(own_rate.rate(), 48000);
    run_request request;
    request.threshold.automatic = true;
    const run_objects from_own_rate = analysed(own_rate, request);
    const run_objects from_44100 = analysed(read_recording(dir.file("48000.wav")), request);
    EXPECT_EQ(from_own_rate.input.rate(), 44100);
    ASSERT_EQ(from_own_rate.words.size(), from_44100.words.size());
    ASSERT_FALSE(from_44100.words.empty());
    for (std::size_t k = 0; k < from_44100.words.size(); ++k) {
        EXPECT_EQ(from_own_rate.words[k].get_start(), from_44100.words[k].get_start()) << k;
        EXPECT_EQ(from_own_rate.words[k].get_end(), from_44100.words[k].get_end()) << k;
    }
}
