/*
 * Runs the whole program on scripted answers and checks what a user would meet: the exit status,
 * both output streams and the files left behind. Each run has a scratch directory of its own, and
 * the recordings are written there before the program starts, because the name question already
 * looks for the file. Accepted dialogues are compared with parts of the transcript, refused ones
 * with the text on standard error. Where standard error is compared, it is compared whole, so one
 * more message there fails the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// Its size is also the offset at which the dialogue starts in the transcript, so a change of the
// program's opening text has to be made here too or the later comparison is shifted.
const std::string banner = "'yammo' takes a .wav file, and analyzes the relative frequencies of the \n"
                           "words to determine a 'grammar'. It then generates a new .wav, which\n"
                           "consists of new 'sentences' based on the calculated grammar.\n"
                           "works great for AM talk radio!\n"
                           "\n";

TEST(Dialogue, TranscriptOfAScriptedRunReadsLikeTheInteractiveOne) {
    scratch_dir dir;
    write_wav(dir.file("talk.wav"), tone_recording());
    const auto r = run_yammo(dir.path(), "talk\n30\ny\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, banner.size()), banner);
    // The answers stand right after their prompts although the input is no terminal that would
    // echo them. The comparison ends with the reading step; the analysis and the sentences after
    // it are not pinned here.
    const std::string dialogue = "File name for wav file (omit ending '.wav'):talk\n"
                                 "Length of output file in seconds:30\n"
                                 "Use pauses between words and sentences (Y/N)?y\n"
                                 "File in:talk.wav\n"
                                 "File out:talk_out.wav\n"
                                 "\n"
                                 "reading in .wav file...done.\n";
    EXPECT_EQ(r.out.substr(banner.size(), dialogue.size()), dialogue);
    EXPECT_TRUE(r.out.ends_with(".\nSaving .wav file...done.\n")) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("talk_out.wav")));
}

// Each input ends with a full set of usable answers, so each run must succeed. In the first row
// the words are used up one by one: my names the file, talk is refused as a length, 12 is accepted
// and n answers the pauses question.
TEST(Dialogue, AnswersAreTakenWordByWordAndOtherKeysAskAgain) {
    struct {
        const char* name;
        std::string input;
        // Searched for anywhere in the transcript, so a row may give only the part it is about.
        // The refusals sit on both edges of the range, 0 and 24348 around 1 to 24347; 12abc shows
        // that the number must fill the whole word, while +7 passes.
        std::string expected;
    } const cases[] = {
        {"two words on the name line: the second is no length, and it is asked again", "my talk 12\nn\n",
         "File name for wav file (omit ending '.wav'):my\nLength of output file in seconds:talk\n"
         "Not a length: talk (give a whole number of seconds from 1 to 24347).\n"
         "Length of output file in seconds:12\n"
         "Use pauses between words and sentences (Y/N)?n\nFile in:my.wav\nFile out:my_out.wav\n\n"},
        {"every answer that is no positive whole number is refused", "my abc -5 -0 x30 0 24348 12abc +7 n\n",
         "Length of output file in seconds:abc\nNot a length: abc (give a whole number of seconds from 1 to "
         "24347).\nLength of output file in seconds:-5\nNot a length: -5 (give a whole number of seconds "
         "from 1 "
         "to 24347).\nLength of output file in seconds:-0\nNot a length: -0 (give a whole number of seconds "
         "from 1 to 24347).\nLength of output file in seconds:x30\nNot a length: x30 (give a whole number of "
         "seconds from 1 to 24347).\nLength of output file in seconds:0\nNot a length: 0 (give a whole "
         "number "
         "of seconds from 1 to 24347).\nLength of output file in seconds:24348\nNot a length: 24348 (give a "
         "whole number of seconds from 1 to 24347).\nLength of output file in seconds:12abc\nNot a length: "
         "12abc (give a whole number of seconds from 1 to 24347).\nLength of output file in seconds:+7\n"
         "Use pauses between words and sentences (Y/N)?n\n"},
        {"a name that cannot be read is asked again, before the length", "nothing my.wav 3 n\n",
         "File name for wav file (omit ending '.wav'):nothing\n"
         "Cannot read nothing.wav: No such file or directory; try another name.\n"
         "File name for wav file (omit ending '.wav'):my.wav\nLength of output file in seconds:3\n"
         "Use pauses between words and sentences (Y/N)?n\nFile in:my.wav\nFile out:my_out.wav\n\n"},
        {"other keys", "my 5\nq z N\n",
         "Use pauses between words and sentences (Y/N)?q\nUse pauses between words and sentences (Y/N)?z\n"
         "Use pauses between words and sentences (Y/N)?N\nFile in:my.wav\n"},
        {"a 42-character name", std::string(42, 'a') + "\n1\nY\n",
         "File in:" + std::string(42, 'a') + ".wav\nFile out:" + std::string(42, 'a') + "_out.wav\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        // Both names that the cases end up with must be readable, or the name question would
        // swallow the answers meant for the later ones. The retry case relies on nothing.wav being
        // absent.
        write_wav(dir.file(std::string(42, 'a') + ".wav"), tone_recording());
        write_wav(dir.file("my.wav"), tone_recording());
        const auto r = run_yammo(dir.path(), c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    }
}

// A refused answer is dropped and the same question reads the next word, so the error names the
// question that was open when the input ran out. With "nothing 30 y" all three words are tried as
// file names, and the length is never asked for.
TEST(Dialogue, EndOfInputOrAMissingFileStopsWithAClearErrorAndNoOutput) {
    struct {
        const char* name;
        std::string input;
        std::string error;
    } const cases[] = {
        {"no input at all", "", "yammo: standard input ended before the file name was given\n"},
        {"no length", "talk\n", "yammo: standard input ended before the length was given\n"},
        {"no pauses answer", "talk 30\n",
         "yammo: standard input ended before the pauses question was answered\n"},
        {"only wrong keys", "talk 30 q q\n",
         "yammo: standard input ended before the pauses question was answered\n"},
        {"only names that cannot be read", "nothing 30 y\n",
         "yammo: standard input ended before the file name was given\n"},
        {"only lengths too large for a WAV file", "talk 24348 y\n",
         "yammo: standard input ended before the length was given\n"},
        {"an output name that is a link to the input", "linked 1 n\n",
         "yammo: linked_out.wav: is the input file; the output must go elsewhere\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        write_wav(dir.file("talk.wav"), tone_recording());
        write_wav(dir.file("linked.wav"), tone_recording());
        // The link's target is relative to the link's own directory, so linked_out.wav leads to
        // linked.wav beside it. Opening that output for writing would overwrite the recording
        // being read, hence the copy of its bytes taken before the run and compared after it.
        std::filesystem::create_symlink("linked.wav", dir.file("linked_out.wav"));
        const std::string linked = read_bytes(dir.file("linked.wav"));
        const auto r = run_yammo(dir.path(), c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(read_bytes(dir.file("linked.wav")), linked);
        EXPECT_FALSE(std::filesystem::exists(dir.file("talk_out.wav")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("nothing_out.wav")));
    }
}

// The transcript stays what it always was; what the analysis likely got wrong goes to standard error.
TEST(Dialogue, WarningsOfADegenerateAnalysisGoToStandardErrorOnly) {
    scratch_dir dir;
    sample hiss; // loud from the first pair on, with no gap at all: one word
    for (int i = 0; i < 4 * 44100; ++i) {
        // A square wave that changes sign every 30 pairs, which is 735 Hz at 44100 pairs a second,
        // and stays far above the threshold of 1500 for its 4 seconds.
        const int v = (i / 30) % 2 ? 6000 : -6000;
        hiss.add_pair(v, v);
    }
    write_wav(dir.file("talk.wav"), hiss);
    const auto r = run_yammo(dir.path(), "talk\n2\ny\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("reading in .wav file...done.\nparsing sample, locating words...done.\n"),
              std::string::npos);
    // One word makes a sentence structure of a single letter, and the run still goes on to
    // generate and save.
    EXPECT_NE(r.out.find("Sentence structure:\n[start]F[end]\nCalculating grammar...done.\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with(".\nSaving .wav file...done.\n")) << r.out;
    // Pins the three warnings, their order and that there is no fourth. The 99.1 % follows from
    // where the word's edges fall: 0.1 % of 176400 pairs is about 176, so a small shift in the
    // segmentation can change this text.
    EXPECT_EQ(
        r.err,
        "yammo: warning: talk.wav: it does not sound like speech: its sound never comes and goes at the pace "
        "of "
        "syllables (2 to 8 times a second), so the words found are noise, a tone or music\n"
        "yammo: warning: talk.wav: one word covers 99.1 % of the recording: the silence test finds almost "
        "no gap (noise, hum or music under the speech?); try yammo --threshold auto, which adapts to the "
        "recording's level and noise\n"
        "yammo: warning: talk.wav: pauses not used: only 0 found, and more than 10 are needed; try yammo "
        "--threshold auto, which adapts to the recording's level and noise\n");
}

} // namespace
