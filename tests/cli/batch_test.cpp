/*
 * Runs the yammo program in a scratch folder and checks its exit status, its two output streams
 * and the files it leaves. Many tests run it twice with the same --seed and one option changed,
 * then compare the transcripts and the output bytes. Transcripts are cut before the first part
 * that may differ, such as the line naming the output file. Recordings other than the fixture's
 * tones.wav are synthesized first, with write_wav(), so that the words and gaps in them are known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "cli/options.h"
#include "support/degrade.h"
#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/spoken_truth.h"
#include "support/tones_test.h"

using namespace yammo;

namespace {

// The tests rely on the base for `dir`, the scratch folder the program runs in, and for the
// tones.wav lying there.
class Batch : public tones_test {};

// The expression is anchored at the end of the text, so nothing may follow the note about the last
// sentence. Its first group is the length written and its second the overrun.
TEST_F(Batch, PrintsTheRunWithoutTheDialogueAndEndsWithWhereTheOutputWent) {
    const auto r = run_yammo(dir.path(), "", {"-s", "2", "-p", "--seed", "9", "tones.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("reading in .wav file...done.\nparsing sample, locating words...done.\n"))
        << r.out;
    EXPECT_EQ(r.out.find("File name"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.out, m,
                          std::regex("Saving \\.wav file\\.\\.\\.done\\.\nwrote tones_out\\.wav: "
                                     "([0-9]+\\.[0-9]{2}) s, seed 9\n"
                                     "the last sentence ran ([0-9]+\\.[0-9]{2}) s past the 2 s asked; "
                                     "--exact cuts it there\n$")))
        << r.out;
    // Both figures are rounded to hundredths on their own, so the overrun can differ by 0.01 from
    // the length less 2; the extra 0.001 covers floating-point error.
    EXPECT_NEAR(std::stod(m[2]), std::stod(m[1]) - 2, 0.011);
    EXPECT_TRUE(std::filesystem::exists(dir.file("tones_out.wav")));
}

// The recipe's transcript (a fixed threshold) ends where it always did, and so does one cut to the length.
TEST_F(Batch, TheTranscriptSaysHowFarTheLastSentenceRanPastTheLengthAsked) {
    // The note repeats the length as it was typed, 0:02 without a unit and 2.5 with one. A fixed
    // threshold alone prints no note, but the same threshold with --max-sentence does, and --exact
    // never has an overrun to report here.
    struct {
        std::vector<std::string> args;
        std::string note; // empty: none
    } const cases[] = {
        {{"-s", "0:02", "-t", "auto"}, "past the 0:02 asked; --exact cuts it there\n"},
        {{"-s", "2.5", "-t", "auto"}, "past the 2.5 s asked; --exact cuts it there\n"},
        {{"-s", "2", "-t", "1500", "--max-sentence", "3"}, "past the 2 s asked; --exact cuts it there\n"},
        {{"-s", "2", "-t", "1500"}, ""},
        {{"-s", "2", "--exact"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--seed", "9", "-o", "note.wav", "tones.wav"});
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Takes the last line with its line end. Searching from size - 2 steps over the final
        // newline: in "a\nb\n" the search starts at index 2, finds the newline at 1 and leaves
        // "b\n".
        const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
        if (c.note.empty()) {
            EXPECT_TRUE(last.starts_with("wrote note.wav: ")) << r.out;
        } else {
            EXPECT_TRUE(last.starts_with("the last sentence ran ") && last.ends_with(c.note)) << r.out;
        }
    }
}

TEST_F(Batch, TheSameSeedRepeatsTheRunByteForByteAndAnotherSeedDoesNot) {
    const auto run = [&](const char* seed, const char* output) {
        const auto r =
            run_yammo(dir.path(), "", {"-s", "20", "-p", "--seed", seed, "-o", output, "tones.wav"});
        EXPECT_EQ(r.status, 0) << r.err;
        // The transcript is cut at "wrote" because that line names the output file, which differs
        // from run to run even when the seed is the same.
        return std::make_pair(r.out.substr(0, r.out.rfind("wrote")), read_bytes(dir.file(output)));
    };
    const auto first = run("1234", "a.wav");
    const auto again = run("1234", "b.wav");
    const auto other = run("1235", "c.wav");
    EXPECT_EQ(first.first, again.first);
    // The files are compared inside EXPECT_TRUE, so a mismatch prints this note instead of the
    // whole audio.
    EXPECT_TRUE(first.second == again.second) << "output files differ";
    EXPECT_NE(first.first, other.first);
    EXPECT_FALSE(first.second == other.second);
}

TEST_F(Batch, RunsWithoutASeedDrawTheirOwnAndThePrintedOneRepeatsTheRun) {
    // Started one after another within a second or so, where a seed from the clock's seconds repeats.
    std::vector<std::string> seeds;
    for (const char* output : {"a.wav", "b.wav", "c.wav"}) {
        const auto r = run_yammo(dir.path(), "", {"-s", "2", "-p", "-o", output, "tones.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::smatch seed;
        ASSERT_TRUE(std::regex_search(r.out, seed, std::regex("\nwrote [^\n]*, seed ([0-9]+)\n"))) << r.out;
        seeds.push_back(seed[1]);
    }
    // Two equal seeds are tolerated as chance; three equal ones would mean the draw does not
    // change between runs.
    EXPECT_FALSE(seeds[0] == seeds[1] && seeds[1] == seeds[2]) << seeds[0];
    // Passing the printed seed back must rebuild a.wav byte for byte, which shows that the number
    // printed is the one the run really used.
    const auto again =
        run_yammo(dir.path(), "", {"-s", "2", "-p", "--seed", seeds[0], "-o", "d.wav", "tones.wav"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(read_bytes(dir.file("d.wav")) == read_bytes(dir.file("a.wav"))) << "output files differ";
}

// -q silences standard output but not failures: a missing file still gives status 1 and its
// message on standard error.
TEST_F(Batch, QuietPrintsNothingButErrors) {
    const auto ok = run_yammo(dir.path(), "", {"-q", "-s", "1", "tones.wav"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(ok.err, "");
    const auto missing = run_yammo(dir.path(), "", {"-q", "nothing.wav"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "yammo: nothing.wav: cannot open: No such file or directory\n");
}

TEST_F(Batch, AnErrorStartsOnALineOfItsOwnAndAnUnwritableTranscriptFailsTheRun) {
    const auto missing = run_yammo(dir.path(), "", {"nothing.wav"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "reading in .wav file...\n"); // the unfinished line ended before the error
    EXPECT_EQ(missing.err, "yammo: nothing.wav: cannot open: No such file or directory\n");

    // A name with a blank or a line end in it is quoted, so that the message stays one clear line.
    const struct {
        std::string name;
        std::string shown;
    } names[] = {{"my talk.wav", "\"my talk.wav\""},
                 {"a\nb.wav", "\"a\\nb.wav\""},
                 {"say\"hi\".wav", "\"say\\\"hi\\\".wav\""}};
    for (const auto& n : names) {
        const auto r = run_yammo(dir.path(), "", {"-q", n.name});
        EXPECT_EQ(r.err, "yammo: " + n.shown + ": cannot open: No such file or directory\n");
    }

    // Without arguments the program holds its dialogue and reads its answers from the input text:
    // the recording's name, the seconds and whether to use pauses. The batch run is given the same
    // text and has to fail in the same way.
    for (const auto& args : {std::vector<std::string>{"-s", "1", "tones.wav"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.empty() ? "dialogue" : "batch");
        const auto full = run_yammo(dir.path(), "tones\n1\nn\n", args, [] {
            // /dev/full opens normally but refuses each write as if the disk were full. Put in
            // place of descriptor 1, it lets the run start, so the failure shows up when the
            // transcript is written or flushed.
            const int fd = ::open("/dev/full", O_WRONLY);
            ::dup2(fd, 1);
        });
        EXPECT_EQ(full.status, 1);
        EXPECT_TRUE(full.err.starts_with("yammo: standard output: cannot write")) << full.err;
    }
}

TEST_F(Batch, NeverWritesOverTheInput) {
    const std::string before = read_bytes(dir.file("tones.wav"));
    for (const char* output : {"tones.wav", "./tones.wav", "../" /* replaced below */}) {
        std::string target = output;
        // The third spelling leaves the folder and comes back by its name, which is known only at
        // run time. The three paths name one file, so comparing the path texts would not be enough
        // to protect the input.
        if (target == "../") {
            target = "../" + dir.path().filename().string() + "/tones.wav";
        }
        SCOPED_TRACE(target);
        const auto r = run_yammo(dir.path(), "", {"-o", target, "tones.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "yammo: " + target + ": is the input file; the output must go elsewhere (see -o)\n");
        // Nothing printed means the refusal comes before the recording is read, since reading
        // announces itself on standard output.
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(read_bytes(dir.file("tones.wav")) == before);
}

// Compares three ways of running the same seed: no threshold, which must equal -t auto in
// transcript and bytes; the fixed 1500, which adds two summary lines; and the dialogue, whose
// analysis must match the fixed run once those two lines are taken out.
TEST_F(Batch, AThresholdPrintsWhatTheAnalysisFoundAndNoThresholdIsAutos) {
    const auto plain =
        run_yammo(dir.path(), "", {"-s", "5", "-p", "--seed", "3", "-o", "a.wav", "tones.wav"});
    const auto automatic_p = run_yammo(
        dir.path(), "", {"-s", "5", "-p", "--seed", "3", "-t", "auto", "-o", "a2.wav", "tones.wav"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(automatic_p.status, 0) << automatic_p.err;
    EXPECT_TRUE(read_bytes(dir.file("a.wav")) == read_bytes(dir.file("a2.wav")));
    const auto upto_wrote = [](const std::string& t) { return t.substr(0, t.rfind("wrote")); };
    EXPECT_EQ(upto_wrote(plain.out), upto_wrote(automatic_p.out));

    // The recipe's transcript, with two lines after the class sequence.
    const auto fixed = run_yammo(dir.path(), "",
                                 {"-s", "5", "-p", "--seed", "3", "-t", "1500", "-o", "a3.wav", "tones.wav"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    const std::regex summary(
        "found 16 words \\(mean 0\\.[0-9]{2} s\\) and [0-9]+ pauses \\(mean 0\\.[0-9]{2} s\\); "
        "threshold 1500\n"
        "class bounds: [0-9.]+, [0-9.]+, [0-9.]+, [0-9.]+, [0-9.]+ Hz \\(bands from [0-9.]+ to "
        "[0-9.]+ Hz\\)\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fixed.out, m, summary)) << fixed.out;
    const auto cut = [](const std::string& t) { return t.substr(0, t.rfind("wrote")); };
    // The summary has to follow directly after a line ending in [end], so the text before the
    // match must stop there.
    EXPECT_TRUE(m.prefix().str().ends_with("[end]\n"));
    // And the dialogue's analysis and grammar, line for line.
    const auto dialogue = run_yammo(dir.path(), "tones\n5\ny\n");
    ASSERT_EQ(dialogue.status, 0) << dialogue.err;
    // The dialogue is given no seed, so the comparison ends where sentence generation starts; the
    // analysis and the grammar before it do not depend on the draw.
    const auto analysis_of = [](const std::string& t) {
        const std::size_t from = t.find("parsing sample");
        return t.substr(from, t.find("starting new sentence generation") - from);
    };
    // Joining what stands before and after the match removes just the two summary lines, so a
    // stray blank or line end around them would show as a difference.
    EXPECT_EQ(analysis_of(m.prefix().str() + m.suffix().str()), analysis_of(dialogue.out));

    const auto automatic =
        run_yammo(dir.path(), "", {"-s", "5", "--seed", "3", "-t", "auto", "-o", "b.wav", "tones.wav"});
    ASSERT_EQ(automatic.status, 0) << automatic.err;
    const auto again =
        run_yammo(dir.path(), "", {"-s", "5", "--seed", "3", "-t", "auto", "-o", "b2.wav", "tones.wav"});
    EXPECT_EQ(cut(again.out), cut(automatic.out));
    EXPECT_TRUE(read_bytes(dir.file("b.wav")) == read_bytes(dir.file("b2.wav")));
    // The adaptive summary prints the levels it worked from, the noise floor and the speech, where
    // the fixed one prints its number.
    EXPECT_TRUE(std::regex_search(
        automatic.out, std::regex("found 16 words \\(mean 0\\.[0-9]{2} s\\) and [0-9]+ pauses \\(mean "
                                  "0\\.[0-9]{2} s\\); threshold auto \\(speech band: noise floor [0-9]+, "
                                  "speech [0-9]+\\)\n")))
        << automatic.out;

    const auto quiet = run_yammo(dir.path(), "", {"-q", "-s", "1", "-t", "auto", "tones.wav"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
}

TEST_F(Batch, AFadeSoftensThePiecesAndNoFadeChangesNoByte) {
    const auto output_of = [&](std::vector<std::string> fade, const std::string& name) {
        std::vector<std::string> args{"-s", "4", "-p", "--seed", "8", "-t", "auto", "-o", name};
        args.insert(args.end(), fade.begin(), fade.end());
        // The recording's name follows the fade option, so a bare --fade must not take "tones.wav"
        // as its value.
        args.push_back("tones.wav");
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_bytes(dir.file(name));
    };
    const std::string plain = output_of({}, "plain.wav");
    // --fade 0 must equal no fade at all, and a bare --fade must equal --fade 5. A fade changes
    // values and not lengths, so the faded file keeps the plain one's size but not its bytes.
    EXPECT_TRUE(output_of({"--fade", "0"}, "zero.wav") == plain);
    const std::string faded = output_of({"--fade"}, "faded.wav");
    EXPECT_TRUE(output_of({"--fade", "5"}, "five.wav") == faded);
    EXPECT_EQ(faded.size(), plain.size());
    EXPECT_FALSE(faded == plain);
}

TEST_F(Batch, ExactGivesExactlyTheLengthAskedForFromTheSameSentences) {
    struct {
        const char* seconds;
        const char* seed;
    } const cases[] = {{"1", "1"}, {"3", "2"}, {"7", "3"}, {"20", "4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.seconds) + " s, seed " + c.seed);
        const auto plain = run_yammo(
            dir.path(), "", {"-s", c.seconds, "-p", "--seed", c.seed, "-o", "plain.wav", "tones.wav"});
        const auto exact =
            run_yammo(dir.path(), "",
                      {"-s", c.seconds, "-p", "--seed", c.seed, "--exact", "-o", "exact.wav", "tones.wav"});
        ASSERT_EQ(exact.status, 0) << exact.err;
        // "Saving" comes after the sentences, so this keeps the part that has to be alike and
        // drops the lines about length, which differ.
        const auto cut = [](const std::string& t) { return t.substr(0, t.rfind("Saving")); };
        EXPECT_EQ(cut(exact.out), cut(plain.out)); // the same sentences, drawn the same way
        const std::string a = read_bytes(dir.file("plain.wav"));
        const std::string b = read_bytes(dir.file("exact.wav"));
        // 44 header bytes plus 44100 pairs of 4 bytes for each second: 3 s make 44 + 529200 =
        // 529244 bytes.
        ASSERT_EQ(b.size(), 44 + std::stoul(c.seconds) * 44100 * 4);
        EXPECT_GE(a.size(), b.size());
        // The spliced audio up to the last whole piece that fits, then only silence.
        std::size_t same = 44;
        // Starts after the header, whose size fields differ between the files, and runs to the
        // first byte where the exact file departs from the plain one. From there on it may hold
        // only zeros; if they never differ, nothing is left to search and the check passes.
        while (same < b.size() && a[same] == b[same]) {
            ++same;
        }
        EXPECT_EQ(b.find_first_not_of('\0', same), std::string::npos);
    }
}

// The largest length asked for may still overshoot with its last sentence: that is found before a byte
// is written, and the message says which length fits.
TEST_F(Batch, AnOutputTooBigForAWavFileStopsBeforeAnyIsWrittenAndSaysWhatFits) {
    // Stands in for an output from an earlier run, which must survive the refusal unchanged.
    std::ofstream(dir.file("big.wav")) << "an earlier output";
    const auto r =
        run_yammo(dir.path(), "",
                  {"-q", "-p", "-s", "24347", "--seed", "3", "-t", "1500", "-o", "big.wav", "tones.wav"});
    EXPECT_EQ(r.status, 1);
    std::smatch m;
    // WAV sizes are 32-bit: 24347 s take 4294810800 bytes of audio and fit, while 24348 s take
    // 4294987200 and pass 4294967295. An overrun of less than a second may still be shown as
    // 24347, hence the two last digits allowed.
    ASSERT_TRUE(std::regex_match(r.err, m,
                                 std::regex("yammo: big\\.wav: too much audio for one WAV file: "
                                            "2434[78] s, and one holds 24347 s; with the same seed, "
                                            "-s ([0-9]+) fits, or use --exact\n")))
        << r.err;
    // The suggestion must be usable, so no longer than one file holds, and close to what was
    // asked, within 47 s of it.
    EXPECT_GE(std::stoi(m[1]), 24300);
    EXPECT_LE(std::stoi(m[1]), 24347);
    EXPECT_EQ(read_bytes(dir.file("big.wav")), "an earlier output");
    // The two entries are tones.wav and big.wav; a third would be a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "a file left behind";
}

// Widening the words changes where they are cut, never which are drawn: the same sentences, and an
// output longer by the margins.
TEST_F(Batch, PadAndEdgesKeepTheSentencesOfASeed) {
    // Returns the transcript up to "Saving" and the size of the output, which is enough to show
    // that the same sentences were drawn and how much audio they took.
    const auto run = [&](std::vector<std::string> extra, const char* output) {
        std::vector<std::string> args{"--threshold", "1500", "-s", "8", "-p", "--seed", "5", "-o", output};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("tones.wav");
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::make_pair(r.out.substr(0, r.out.find("Saving")), read_bytes(dir.file(output)).size());
    };
    const auto plain = run({}, "plain.wav");
    const auto padded = run({"--pad", "40"}, "padded.wav");
    const auto edged = run({"--edges", "--pad", "0"}, "edged.wav");
    EXPECT_EQ(padded.first, plain.first);
    EXPECT_EQ(edged.first, plain.first);
    EXPECT_GT(padded.second, plain.second);
    EXPECT_GE(edged.second, plain.second);
    // --exact has to win over the margins: the words are wider, yet the file holds exactly 8 s, 44
    // + 1411200 bytes.
    const auto exact = run({"--pad", "40", "--exact"}, "exact.wav");
    EXPECT_EQ(exact.second, 44 + 8 * 44100 * 4U);
}

TEST_F(Batch, ADegenerateAnalysisIsWarnedOfWithWhatToTry) {
    // A square wave at 551 Hz from `from` seconds on, for `seconds`, in a recording of `total` seconds.
    const auto tone = [](double from, double seconds, double total) {
        sample s;
        for (int i = 0; i < static_cast<int>(total * 44100); ++i) {
            const double t = i / 44100.0;
            // The sign flips every 40 samples, so a full cycle takes 80, and 44100 / 80 is about
            // 551 Hz. Outside the tone the value is 0, true digital silence.
            const int v = t >= from && t < from + seconds ? ((i / 40) % 2 ? 8000 : -8000) : 0;
            s.add_pair(v, v);
        }
        return s;
    };
    // The first recording is sound from end to end, so there is no gap to find; the second is half
    // a second of sound in two minutes, so there is one word and hardly a pause.
    write_wav(dir.file("one.wav"), tone(0, 5, 5));
    write_wav(dir.file("sparse.wav"), tone(1, 0.5, 120));
    const std::string fixed_advice =
        "try yammo --threshold auto, which adapts to the recording's level and noise";
    const auto not_speech = [](const std::string& name) {
        return "yammo: warning: " + name +
               ": it does not sound like speech: its sound never comes and goes at the pace of syllables (2 "
               "to "
               "8 times a second), so the words found are noise, a tone or music\n";
    };
    // The warnings are matched as one whole text, so their order counts too: first whether it
    // sounds like speech, then the words, then the pauses. The last case shows that an ordinary
    // recording draws none.
    struct {
        std::vector<std::string> args;
        std::string warnings;
    } const cases[] = {
        {{"-t", "1500", "-p", "one.wav"},
         not_speech("one.wav") +
             "yammo: warning: one.wav: one word covers 99.3 % of the recording: the silence test finds "
             "almost no "
             "gap "
             "(noise, hum or music under the speech?); " +
             fixed_advice +
             "\n"
             "yammo: warning: one.wav: pauses not used: only 0 found, and more than 10 are needed; " +
             fixed_advice + "\n"},
        // Too few pauses are worth saying without -p too: --split and --json list them.
        {{"-t", "1500", "sparse.wav"},
         not_speech("sparse.wav") + "yammo: warning: sparse.wav: only 1 word in 2.0 minutes of recording; " +
             fixed_advice + "\nyammo: warning: sparse.wav: only 1 pause found, and -p needs more than 10; " +
             fixed_advice + "\n"},
        // The adaptive threshold's advice is a fixed one, worked out from the levels, and not back again.
        {{"-t", "auto", "sparse.wav"},
         not_speech("sparse.wav") +
             "yammo: warning: sparse.wav: only 1 word in 2.0 minutes of recording; try a fixed --threshold "
             "89 "
             "(its loudest value is 8000 and its noise floor 0)\n"
             "yammo: warning: sparse.wav: only 0 pauses found, and -p needs more than 10; try a fixed "
             "--threshold 89 (its loudest value is 8000 and its noise floor 0)\n"},
        {{"-p", "tones.wav"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args{"-s", "1", "--seed", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_yammo(dir.path(), "", args);
        // A warning does not fail the run: the status stays 0, and the text goes to standard
        // error, leaving the transcript clean for whoever reads it.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.warnings);
        EXPECT_EQ(r.out.find("warning"), std::string::npos);
    }
}

} // namespace

namespace {

// Tones of `seconds` at `amplitude` between `gap` seconds of digital silence, `count` of them.
sample bursts(int count, double seconds, double gap, int amplitude) {
    // The silence comes before each tone and none follows the last, so the recording ends on
    // sound. Tone k lies at 300 + 40k Hz, which puts six tones between 300 and 500 Hz. With
    // `seconds` 0 nothing but silence is written.
    sample s;
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < static_cast<int>(gap * 44100); ++i) {
            s.add_pair(0, 0);
        }
        for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
            // The cast drops the fraction, so the peaks land just under the amplitude: 1000 gives
            // 999 and 8000 gives 7999, the loudest values quoted in the messages expected below.
            const int v =
                static_cast<int>(amplitude * std::sin(2 * 3.14159265 * (300 + 40 * k) * i / 44100.0));
            s.add_pair(v, v);
        }
    }
    return s;
}

// Covers three ways to find no word: sound that stays below a fixed threshold, sound too steady
// for the adaptive one, and no sound at all. The first two must come with a threshold to try,
// while the silent recording has none to offer.
TEST_F(Batch, ARunWithoutWordsGivesTheLevelsAndAThresholdThatFindsThem) {
    write_wav(dir.file("quiet.wav"), bursts(6, 0.5, 0.3, 1000));
    write_wav(dir.file("held.wav"), bursts(1, 5, 1, 8000)); // one held note: steady, no word to auto
    write_wav(dir.file("silent.wav"), bursts(1, 0, 3, 0));
    struct {
        std::vector<std::string> args;
        std::string reason;
    } const cases[] = {
        {{"-t", "1500", "quiet.wav"},
         "nothing in the recording is louder than the threshold 1500; its loudest value is 999 and its "
         "noise "
         "floor 0: try --threshold 32"},
        {{"-t", "auto", "held.wav"},
         "nothing in the recording rises above its steady sound for longer than 0.06 s; its loudest value is "
         "7999 and its noise floor 0: try --threshold 89"},
        {{"-t", "auto", "silent.wav"}, "the recording is silent (its loudest value is 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args{"-q", "-s", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, 1);
        const std::string line = "yammo: " + c.args.back() + ": no word found: " + c.reason + "\n";
        // Just the end is compared, because warnings may come before the error; -q does not hold
        // them back.
        EXPECT_TRUE(r.err.ends_with(line)) << r.err;
        // The threshold suggested finds words in the same recording.
        std::smatch suggestion;
        // Takes the number out of the expected message, 32 for quiet.wav and 89 for held.wav, and
        // runs the program again with it. Silence has no suggestion, so it is not run twice.
        if (std::regex_search(c.reason, suggestion, std::regex("--threshold ([0-9]+)"))) {
            const auto again =
                run_yammo(dir.path(), "", {"-q", "-s", "1", "-t", suggestion[1], c.args.back()});
            EXPECT_EQ(again.status, 0) << again.err;
        }
    }
}

} // namespace

namespace {

// Under -t auto a pause of half a second ends a sentence of the recording, so the grammar may end after
// the class of each word before one; the recipe's recording is one sentence, in a corpus too.
TEST_F(Batch, UnderAutoEachLongPauseEndsASentenceTheGrammarLearns) {
    // The gaps lie on either side of half a second: 0.6 s ends a sentence after each of the six
    // words, while 0.3 s does not, leaving the end of the recording as the one ending. The folder
    // holds the first recording alone, so a corpus can be checked against the same counts.
    write_wav(dir.file("apart.wav"), bursts(6, 0.4, 0.6, 8000));
    write_wav(dir.file("close.wav"), bursts(6, 0.4, 0.3, 8000));
    std::filesystem::create_directory(dir.file("pool"));
    write_wav(dir.file("pool/apart.wav"), bursts(6, 0.4, 0.6, 8000));
    struct {
        std::vector<std::string> args;
        std::size_t ends;
    } const cases[] = {
        {{"-t", "auto", "apart.wav"}, 6}, {{"apart.wav"}, 6},          {{"-t", "1500", "apart.wav"}, 1},
        {{"-t", "auto", "close.wav"}, 1}, {{"-t", "auto", "pool"}, 6}, {{"-t", "1500", "pool"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args{"-s", "1", "--seed", "1", "-o", "ends.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::size_t from = r.out.find("[start]: ");
        // Cuts the grammar out of the transcript, from its [start] line to the message that
        // follows it, so that an [end] printed elsewhere is not counted.
        const std::string grammar = r.out.substr(from, r.out.find("compiling word lists") - from);
        std::size_t ends = 0;
        // Counts the places where the grammar may stop. Searching on from at + 1 moves past the
        // match just found, and without it the loop would not end.
        for (std::size_t at = grammar.find("[end]"); at != std::string::npos;
             at = grammar.find("[end]", at + 1)) {
            ++ends;
        }
        EXPECT_EQ(ends, c.ends) << grammar;
    }
}

// The limits are given in milliseconds. A minimum of 150 lets the 0.2 s words through under the
// fixed threshold, and 300 shuts them out under the adaptive one, which takes them by default.
// Words over the maximum are split until they fit: 2 s under a limit of 1100 gives two of 1 s, so
// three become six; under 600 each 1 s half is split again, giving twelve of 0.5 s.
TEST_F(Batch, MinWordAndMaxWordSetTheWordLengthsInEitherMode) {
    write_wav(dir.file("short.wav"), bursts(6, 0.2, 0.3, 8000)); // six words of 0.2 s
    write_wav(dir.file("long.wav"), bursts(3, 2, 0.5, 8000));    // three of 2 s
    struct {
        std::vector<std::string> args;
        int status;
        std::string found;
    } const cases[] = {
        {{"-t", "1500", "short.wav"}, 1, ""}, // 0.34 s is the fixed rule's shortest
        {{"-t", "1500", "--min-word", "150", "short.wav"}, 0, "found 6 words"},
        {{"-t", "auto", "short.wav"}, 0, "found 6 words"},
        {{"-t", "auto", "--min-word", "300", "short.wav"}, 1, ""},
        {{"-t", "1500", "long.wav"}, 0, "found 3 words"},
        // Split where the sound dips most, and in a steady tone, as near the middle as it can.
        {{"-t", "1500", "--max-word", "1100", "long.wav"}, 0, "found 6 words (mean 1.00 s)"},
        {{"-t", "1500", "--max-word", "600", "long.wav"}, 0, "found 12 words (mean 0.50 s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[c.args.size() - 2]);
        std::vector<std::string> args{"-s", "1", "--seed", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_yammo(dir.path(), "", args);
        // The status is expected, not required, so a failing case still goes on to show its
        // transcript.
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.found), std::string::npos) << r.out;
    }
}

} // namespace

namespace {

// Checks the warning in both directions under both kinds of threshold: three recordings that are
// not speech must draw it, and synthesized speech must not. A test that looked only for the
// warning would pass even if it were always given.
TEST_F(Batch, WhatDoesNotComeAndGoLikeSyllablesIsSaidNotToSoundLikeSpeech) {
    write_wav(dir.file("modem.wav"), tone_band(8));
    write_wav(dir.file("chords.wav"), bed_alone(chord_bed_at, 8));
    write_wav(dir.file("plucked.wav"), bed_alone(plucked_bed_at, 8));
    const spoken_text talk = speak(truth_texts()[2], truth_voices()[0]);
    write_wav(dir.file("talk.wav"), talk.pairs);
    const std::string warning = "it does not sound like speech";
    for (const char* threshold : {"1500", "auto"}) {
        for (const char* name : {"modem.wav", "chords.wav", "plucked.wav", "talk.wav"}) {
            SCOPED_TRACE(std::string(threshold) + " " + name);
            // When no speech could be synthesized just that case is skipped, and the other three
            // recordings are still checked.
            if (talk.words.empty() && std::string(name) == "talk.wav") {
                continue; // espeak-ng is needed
            }
            const auto r = run_yammo(dir.path(), "", {"-q", "-s", "1", "-t", threshold, name});
            // Both sides are true or false together: the warning is there exactly when the
            // recording is not the talk. -q is set, so this also shows that it leaves warnings
            // alone.
            EXPECT_EQ(r.err.find(warning) != std::string::npos, std::string(name) != "talk.wav") << r.err;
        }
    }
}

} // namespace

namespace {

// -t auto cuts each word with its margin, which the label track and the JSON show and which leaves the
// sentences as they were; --pad 0 gives the words as the activity found them.
TEST_F(Batch, AnAdaptiveRunCutsItsWordsWithAMarginAndTellsWhereItCutThem) {
    // What one run leaves to compare: the transcript up to the saving, the start and end in
    // seconds of each word cut, taken from the label track, and the JSON text.
    struct cut_run {
        std::string transcript;
        std::vector<std::pair<double, double>> words;
        std::string json;
    };
    const auto run = [&](const std::vector<std::string>& pad, const std::string& name) {
        std::vector<std::string> args{"-s",       "4",           "--seed", "5",
                                      "-t",       "auto",        "-o",     name + ".wav",
                                      "--labels", name + ".txt", "--json", name + ".json"};
        args.insert(args.end(), pad.begin(), pad.end());
        args.push_back("tones.wav");
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, 0) << r.err;
        cut_run done{r.out.substr(0, r.out.find("Saving")), {}, read_bytes(dir.file(name + ".json"))};
        std::ifstream labels(dir.file(name + ".txt"));
        double start = 0;
        double end = 0;
        std::string label;
        // A label line is two times and then free text. The numbers are read first and getline
        // takes the rest of the line, so a label with blanks in it stays whole; lines that speak
        // of a pause are left out, which keeps the words of two runs in step.
        while (labels >> start >> end && std::getline(labels, label)) {
            if (label.find("pause") == std::string::npos) {
                done.words.emplace_back(start, end);
            }
        }
        return done;
    };
    const cut_run margin = run({}, "margin");
    const cut_run found = run({"--pad", "0"}, "found");
    EXPECT_EQ(margin.transcript, found.transcript);
    // The loop below pairs the words of the two runs by index, so it needs equal counts, and at
    // least one word, or it would check nothing.
    ASSERT_EQ(margin.words.size(), found.words.size());
    ASSERT_FALSE(margin.words.empty());
    constexpr double margin_s = 0.030;
    bool widened = false;
    for (std::size_t k = 0; k < margin.words.size(); ++k) {
        SCOPED_TRACE(k);
        const auto [start, end] = margin.words[k];
        const auto [found_start, found_end] = found.words[k];
        EXPECT_LE(start, found_start);
        // A word may start up to 30 ms earlier and end up to 30 ms later, but never be cut shorter
        // than it was found. The 1e-6 allows for times that went through text.
        EXPECT_GE(start, found_start - margin_s - 1e-6);
        EXPECT_GE(end, found_end);
        EXPECT_LE(end, found_end + margin_s + 1e-6);
        if (k > 0) {
            // Strictly greater: two words widened towards each other across a short gap must still
            // leave something between them.
            EXPECT_GT(start, margin.words[k - 1].second) << "no word reaches into its neighbour";
        }
        // The bounds above would also hold if no word were widened at all, so at least one must
        // have gained its full margin on both sides, to within a millisecond.
        widened = widened || (found_start - start > margin_s - 0.001 && end - found_end > margin_s - 0.001);
    }
    EXPECT_TRUE(widened) << "a word with room on both sides takes the whole margin";
    // The JSON mentions the padding when there is some and leaves the key out when it is 0.
    EXPECT_NE(margin.json.find("\"pad_ms\""), std::string::npos);
    EXPECT_EQ(found.json.find("\"pad_ms\""), std::string::npos);
}

} // namespace

namespace {

// --edges is taken from the scripts that pass it, says it is ignored, and changes no byte.
TEST_F(Batch, EdgesIsTakenAndIgnoredWithAWarning) {
    // Both runs share the seed, the fixed threshold and the padding, so --edges is the one
    // difference. The WAV and the label bytes are joined, and a change in either shows in one
    // comparison.
    const auto run = [&](const std::vector<std::string>& extra, const std::string& name) {
        std::vector<std::string> args{"-s",   "3",  "--seed",      "4",        "--threshold",
                                      "1500", "-o", name + ".wav", "--labels", name + ".txt"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("tones.wav");
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::make_pair(r.err,
                              read_bytes(dir.file(name + ".wav")) + read_bytes(dir.file(name + ".txt")));
    };
    const auto plain = run({"--pad", "20"}, "plain");
    const auto edged = run({"--pad", "20", "--edges"}, "edged");
    // The plain run must print nothing on standard error, which makes the whole text of the other
    // run attributable to --edges. The wording comes from the program's own constant, so rewording
    // the warning does not break this test.
    EXPECT_EQ(plain.first, "");
    EXPECT_EQ(edged.first, "yammo: warning: " + std::string(edges_ignored_text) + "\n");
    EXPECT_TRUE(edged.second == plain.second) << "the output and the labels differ";
}

} // namespace
