#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/spoken_truth.h"

using namespace yammo;

namespace {

// Half a minute of speech and then the tones: more than one share of every measure the analysis makes
// on several threads, and words and pauses in every mode.
sample talk_then_tones() {
    sample talk = speak(truth_texts()[0] + " " + truth_texts()[1], truth_voices()[0]).pairs;
    talk.append(tone_recording());
    return talk;
}

// Everything a run leaves: its transcript, its output, its records and its cuts' index.
std::string everything(const scratch_dir& dir, const std::vector<std::string>& options,
                       const std::string& jobs) {
    std::vector<std::string> args{"--jobs",   jobs,       "-s",      "20",      "-p",
                                  "--seed",   "3",        "-o",      "out.wav", "--json",
                                  "out.json", "--labels", "out.txt", "--split", "cuts"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("talk.wav");
    const program_result r = run_yammo(dir.path(), "", args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out + r.err + read_bytes(dir.file("out.wav")) + read_bytes(dir.file("out.json")) +
           read_bytes(dir.file("out.txt")) + read_bytes(dir.file("cuts/index.csv"));
}

TEST(Jobs, AnyNumberOfThreadsGivesTheSameBytes) {
    const sample talk = talk_then_tones();
    if (talk.getLength() < 30 * 44100) {
        GTEST_SKIP() << "espeak-ng or its voice is not installed";
    }
    scratch_dir dir;
    write_wav(dir.file("talk.wav"), talk);
    const std::vector<std::vector<std::string>> rows{
        {},
        {"-t", "800", "--edges", "--level"},
        {"--max-word", "400"},
        {"-t", "auto"},
        {"-t", "auto", "--pitch", "f0", "--pad", "20", "--room-tone"},
    };
    for (const auto& options : rows) {
        SCOPED_TRACE(testing::PrintToString(options));
        const std::string alone = everything(dir, options, "1");
        EXPECT_EQ(everything(dir, options, "7"), alone);
        EXPECT_EQ(everything(dir, options, "3"), alone);
    }
}

} // namespace
