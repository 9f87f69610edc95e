#include "report/labels.h"

#include <gtest/gtest.h>

#include "run.h"

using namespace yammo;

namespace {

// Two words and a pause, and an output spliced from them with a stretch of silence after: every line
// below worked out by hand, at 44100 pairs a second.
TEST(Labels, EveryStretchIsALineOfItsSecondsAndWhatItIs) {
    analysis_record analysis;
    analysis.words = {{88200, 90405, 150.5F, 'F'}, {44100, 66150, 439.6F, 'C'}};
    analysis.pauses = {{66150, 88200, 0.0F}};
    generation_log log;
    log.pieces = {
        {true, 'C', 44100, 66150, 0, 22052},
        {false, ' ', 66150, 88200, 22052, 22052},
        {true, 'F', 88200, 90405, 44104, 2207},
        {false, ' ', 0, 0, 46311, 441, true},
    };
    const run_request request;
    const run_record record{.analysis = analysis, .request = request, .log = &log};
    EXPECT_EQ(input_labels(record), "1.000000\t1.500000\tC 440 Hz\n"
                                    "1.500000\t2.000000\tpause\n"
                                    "2.000000\t2.050000\tF 151 Hz\n");
    EXPECT_EQ(output_labels(record), "0.000000\t0.500045\tC from 1.000-1.500 s\n"
                                     "0.500045\t1.000091\tpause from 1.500-2.000 s\n"
                                     "1.000091\t1.050136\tF from 2.000-2.050 s\n"
                                     "1.050136\t1.060136\tsilence\n");
}

// A recognised word is labelled with what it says and, when the recogniser said, how surely: an analysis
// kept before it did has texts alone.
TEST(Labels, ARecognisedWordSaysWhatAndHowSurely) {
    analysis_record analysis;
    analysis.words = {{44100, 66150, 439.6F, 'C'}, {88200, 90405, 150.5F, 'F'}};
    analysis.word_texts = {"hello", "world"};
    const run_request request;
    const run_record record{.analysis = analysis, .request = request};
    EXPECT_EQ(input_labels(record), "1.000000\t1.500000\tC hello\n"
                                    "2.000000\t2.050000\tF world\n");
    analysis.word_confidences = {0.936, 1};
    EXPECT_EQ(input_labels(record), "1.000000\t1.500000\tC hello (0.94)\n"
                                    "2.000000\t2.050000\tF world (1.00)\n");
}

// A recording's name may hold a tab or a line break, which would make a field or a label of its own.
TEST(Labels, ARecordingsNameStaysWithinItsLabelsLine) {
    analysis_record analysis;
    analysis.words = {{44100, 66150, 439.6F, 'C'}};
    generation_log log;
    log.pieces = {{true, 'C', 44100, 66150, 0, 22050}, {true, 'C', 44100, 66150, 22050, 22050}};
    const std::vector<std::string> sources = {"in/two\nlines\r.wav", "in/a\ttab\x7f\x1b[2J.wav"};
    const run_request request;
    const run_record record{.analysis = analysis, .request = request, .log = &log, .piece_sources = &sources};
    EXPECT_EQ(output_labels(record), "0.000000\t0.500000\tC from in/two lines .wav 1.000-1.500 s\n"
                                     "0.500000\t1.000000\tC from in/a tab  [2J.wav 1.000-1.500 s\n");
}

} // namespace
