#include "analyse_recording.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "analysis/pitch_meter.h"
#include "corpus_generation.h"
#include "run.h"
#include "support/analysed.h"
#include "support/espeak_file.h"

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
