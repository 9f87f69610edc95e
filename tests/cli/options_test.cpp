/*
 * Checks how the yammo command line is turned into options, and what is said when it is refused.
 * Most tests hand argument lists to parse(), which calls parse_options in this process with string
 * streams in place of the terminal, then look at the resulting options or exit status. One test
 * carries the options on through request_of to the request a run is made from, and another sets
 * the parser's accepted rates against what the compressed encoder can open. The last test runs the
 * real program in a scratch folder, because only there can it be seen that a refusal leaves the
 * files untouched.
 */
#include "audio/compressed_encoder.h"
#include "cli/options.h"
#include "cli/run_request_of.h"
#include "cli/typed_numbers.h"
#include "error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/tones_test.h"

using namespace yammo;

namespace {

// What one call of parse_options gave: either the options of a run to make, or the exit status of
// a run that is already over. The status is 0 after --help or --version and 2 after bad usage, so
// holding an int does not by itself mean failure.
struct parse_result {
    std::variant<batch_options, int> value;
    std::string out;
    std::string err;
};

parse_result parse(std::vector<const char*> args) {
    // Argument 0 is the program's name in a real command line, so the tests list only what follows
    // it. The vector is a by-value parameter, and the insertion leaves the caller's list as it
    // was.
    args.insert(args.begin(), "yammo");
    std::ostringstream out;
    std::ostringstream err;
    auto value = parse_options(static_cast<int>(args.size()), args.data(), out, err);
    return {value, out.str(), err.str()};
}

// Each message is a fragment looked for anywhere in the error text, so several rows may test
// different parts of one message. Lengths typed with colons are reported in seconds too: 6:46:28
// is 6 * 3600 + 46 * 60 + 28 = 24388. Many numbers lie just outside a range, such as 32768 for a
// threshold that ends at 32767 or 51 for a fade that ends at 50, so a limit moved by one shows up
// here.
TEST(Options, BadUsageExitsWithTwoAndNamesTheProblem) {
    struct {
        std::vector<const char*> args;
        std::string message;
    } const cases[] = {
        {{"--bogus", "talk.wav"}, "--bogus"},
        {{"-p"}, "INPUT is required"},
        {{"-s"}, "--seconds"},
        {{"-s", "abc", "talk.wav"}, "not a length in seconds: abc"},
        {{"-s", "1:75", "talk.wav"}, "not a length in seconds: 1:75 (write it as 90, 90.5, 1:30 or 1:02:03)"},
        {{"-s", "1::3", "talk.wav"}, "not a length in seconds: 1::3"},
        {{"-s", "1.5.2", "talk.wav"}, "not a length in seconds: 1.5.2"},
        {{"-s", "6:46:28", "talk.wav"}, "an output of 6:46:28 (24388) seconds does not fit a WAV file"},
        {{"-s"}, "yammo: --seconds needs a value"},
        {{"--seed", "4294967296", "talk.wav"}, "--seed: not a whole number from 0 to 4294967295: 4294967296"},
        {{"--bogus", "talk.wav"}, "unknown option: --bogus"},
        {{"-s", "24348", "-o", "x.wav", "talk.wav"}, "does not fit a WAV file"},
        {{"-s", "-5", "talk.wav"}, "a length cannot be negative: -5"},
        {{"-s", "24348", "talk.wav"}, "the largest that fits is 24347"},
        {{"--seed", "x", "talk.wav"}, "--seed"},
        {{"--seed", "-1", "talk.wav"}, "--seed"},
        {{"-o"}, "--output"},
        {{"-t"}, "--threshold"},
        {{"-t", "0", "talk.wav"}, "a threshold is auto or a whole number from 1 to 32767, not 0"},
        {{"-t", "32768", "talk.wav"}, "not 32768"},
        {{"-t", "-5", "talk.wav"}, "not -5"},
        {{"-t", "1.5", "talk.wav"}, "not 1.5"},
        {{"-t", "Auto", "talk.wav"}, "not Auto"},
        {{"--threshold", "99999999999", "talk.wav"}, "not 99999999999"},
        {{"--fade", "51", "talk.wav"},
         "--fade: a fade is a whole number of milliseconds from 0 to 50, not 51"},
        {{"--format", "aac", "talk.wav"},
         "--format: the formats are wav, flac, ogg, opus, mp3 and aiff, not aac"},
        {{"--fade", "-1", "talk.wav"}, "--fade"},
        {{"--pad", "201", "talk.wav"},
         "--pad: a pad is a whole number of milliseconds from 0 to 200, not 201"},
        {{"--pad", "5ms", "talk.wav"}, "not 5ms"},
        {{"--split"}, "--split"},
        {{"--pitch", "yin", "talk.wav"}, "--pitch: the pitch measures are zc and f0, not yin"},
        {{"--classes", "1", "talk.wav"}, "--classes: --classes is a whole number from 2 to 12, not 1"},
        {{"--classes", "13", "talk.wav"}, "not 13"},
        {{"--classes", "6.5", "talk.wav"}, "not 6.5"},
        {{"--max-sentence", "0", "talk.wav"}, "--max-sentence is a whole number from 1 to 1000, not 0"},
        {{"--max-sentence", "8", "--follow", "b.wav", "talk.wav"}, "--follow's are the followed recording's"},
        {{"--bands", "even", "talk.wav"}, "--bands: the band rules are equal, quantile and log, not even"},
        {{"--order", "0", "talk.wav"}, "--order: --order is a whole number from 1 to 4, not 0"},
        {{"--order", "5", "talk.wav"}, "not 5"},
        {{"--follow"}, "--follow"},
        {{"--min-word", "9", "talk.wav"},
         "--min-word: a shortest word is a whole number of milliseconds from 10 to 5000, not 9"},
        {{"--min-word", "0", "talk.wav"}, "from 10 to 5000, not 0"},
        {{"--max-word", "99", "talk.wav"},
         "--max-word: a longest word is a whole number of milliseconds from 100 to 60000 (or 0, never), not "
         "99"},
        {{"--max-word", "60001", "talk.wav"}, "not 60001"},
        {{"--max-word", "1s", "talk.wav"}, "not 1s"},
        {{"-s", "1", "-s", "2", "talk.wav"}, "--seconds is given twice: give it once"},
        {{"--seed=1", "--seed", "2", "--seed", "3", "talk.wav"}, "--seed is given 3 times: give it once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = parse(c.args);
        // Asserted rather than expected, because std::get<int> below throws if the arguments were
        // accepted and the variant holds options.
        ASSERT_TRUE(std::holds_alternative<int>(r.value));
        EXPECT_EQ(std::get<int>(r.value), 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.starts_with("yammo: ")) << r.err;
        // A refusal is written to the error stream alone; standard output stays empty for whatever
        // reads it.
        EXPECT_EQ(r.out, "");
    }
}

// With no threshold the batch run is -t auto's, whose recordings end sentences at their long pauses; a
// fixed threshold is the recipe's, one sentence to the end, and --grammar words is capped unless told.
TEST(Options, TheBatchModeStartsFromAutoAndAFixedThresholdIsTheRecipes) {
    // The automatic rows and the row with -t 1500 share the bound 1500, so the bound cannot tell
    // them apart; the automatic flag and the pause length do. A --max-sentence that is given
    // replaces the words grammar's 40, as the last row shows with 7.
    struct {
        std::vector<const char*> args;
        bool automatic;
        int bound;
        int pause_pairs;
        int most_words;
    } const cases[] = {
        {{"t.wav"}, true, 1500, 22050, 0},
        {{"-t", "auto", "t.wav"}, true, 1500, 22050, 0},
        {{"-t", "1500", "t.wav"}, false, 1500, 0, 0},
        {{"-t", "900", "--max-sentence", "12", "t.wav"}, false, 900, 0, 12},
        {{"--recognise", "--grammar", "words", "t.wav"}, true, 1500, 22050, 40},
        {{"--recognise", "--grammar", "words", "--max-sentence", "7", "t.wav"}, true, 1500, 22050, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // std::get throws if a row is refused, which GoogleTest reports as a failure of this test.
        const auto o = std::get<batch_options>(parse(c.args).value);
        const run_request request = request_of(o, "x.wav", 1, false);
        EXPECT_EQ(request.threshold.automatic, c.automatic);
        EXPECT_EQ(request.threshold.bound, c.bound);
        EXPECT_EQ(request.sentences.pause_pairs, c.pause_pairs);
        EXPECT_EQ(request.sentences.most_words, c.most_words);
        EXPECT_TRUE(request.summary);
    }
}

// Both end the run with a status instead of options, as bad usage does, but the status is 0 and
// the text goes to the output stream.
TEST(Options, HelpAndVersionEndTheRunSuccessfully) {
    const auto help = parse({"--help"});
    EXPECT_EQ(std::get<int>(help.value), 0);
    EXPECT_NE(help.out.find("Usage: yammo [OPTIONS] INPUT"), std::string::npos);
    EXPECT_NE(help.out.find("Examples:"), std::string::npos);
    const auto version = parse({"--version"});
    EXPECT_EQ(std::get<int>(version.value), 0);
    EXPECT_TRUE(version.out.starts_with("yammo ")) << version.out;
}

TEST(Options, DefaultsAndValues) {
    const auto defaults = std::get<batch_options>(parse({"talk.wav"}).value);
    EXPECT_EQ(defaults.input, "talk.wav");
    EXPECT_EQ(defaults.seconds, 30);
    EXPECT_FALSE(defaults.pauses);
    EXPECT_EQ(defaults.output, "");
    EXPECT_FALSE(defaults.seed.has_value());
    EXPECT_FALSE(defaults.quiet);
    EXPECT_FALSE(defaults.threshold.has_value());
    EXPECT_EQ(defaults.fade_ms, 0);
    // The value of --fade is optional, and without one the fade is 5 ms. That differs from leaving
    // --fade out, which gives 0. In the next line nothing follows the option at all, and it still
    // gets 5.
    EXPECT_EQ(std::get<batch_options>(parse({"--fade", "t.wav"}).value).fade_ms, 5);
    EXPECT_EQ(std::get<batch_options>(parse({"t.wav", "--fade"}).value).fade_ms, 5);
    EXPECT_EQ(std::get<batch_options>(parse({"--fade", "50", "t.wav"}).value).fade_ms, 50);
    // The word after --fade is its value when it starts like a number, whatever files there are.
    EXPECT_EQ(std::get<batch_options>(parse({"--fade=7", "t.wav"}).value).fade_ms, 7);
    // The word -q does not start like a number, so it stays an option of its own and the fade
    // falls back to 5.
    EXPECT_EQ(std::get<batch_options>(parse({"--fade", "-q", "t.wav"}).value).fade_ms, 5);
    // After a bare -- nothing is read as an option, so a recording may have a name that looks like
    // one.
    EXPECT_EQ(std::get<batch_options>(parse({"--", "--fade"}).value).input, "--fade");
    // Only a WAV file's sizes bound the length.
    for (const char* compressed : {"x.flac", "x.ogg", "x.mp3"}) {
        // 30000 is above 24347, the longest a WAV file takes, so these are accepted only because
        // the output name's extension selects another format.
        EXPECT_EQ(std::get<batch_options>(parse({"-s", "30000", "-o", compressed, "t.wav"}).value).seconds,
                  30000);
    }
    // Colons separate hours, minutes and seconds: 1:02:03 is 3600 + 2 * 60 + 3 = 3723. The last
    // row is the longest length accepted for a WAV file; the refusal test above holds the next
    // one, 24348.
    struct {
        const char* typed;
        double seconds;
    } const lengths[] = {{"90", 90},        {"90.5", 90.5},    {"1:30", 90},
                         {"1:02:03", 3723}, {"0:00.25", 0.25}, {"24347", 24347}};
    for (const auto& l : lengths) {
        SCOPED_TRACE(l.typed);
        EXPECT_DOUBLE_EQ(std::get<batch_options>(parse({"-s", l.typed, "t.wav"}).value).seconds, l.seconds);
    }

    // Takes the ends of two ranges together: a length of 0 is valid, though negative ones are
    // refused, and 4294967295 is the largest seed, with one more refused above.
    const auto all = std::get<batch_options>(
        parse({"-s", "0", "-p", "-o", "x.wav", "--seed", "4294967295", "-q", "t.wav"}).value);
    EXPECT_EQ(all.seconds, 0);
    EXPECT_TRUE(all.pauses);
    EXPECT_EQ(all.output, "x.wav");
    EXPECT_EQ(all.seed, 4294967295u);
    EXPECT_TRUE(all.quiet);

    // auto still carries a bound, 1500, so the flag has to be read before the bound is taken as a
    // fixed threshold. 1 and 32767 are the two ends of the accepted range.
    struct {
        const char* value;
        bool automatic;
        int bound;
    } const thresholds[] = {
        {"auto", true, 1500}, {"1", false, 1}, {"1500", false, 1500}, {"32767", false, 32767}};
    for (const auto& t : thresholds) {
        SCOPED_TRACE(t.value);
        const auto o = std::get<batch_options>(parse({"-t", t.value, "t.wav"}).value);
        // Must stop the test when it fails, since the lines below dereference the optional and
        // that is undefined when it is empty.
        ASSERT_TRUE(o.threshold.has_value());
        EXPECT_EQ(o.threshold->automatic, t.automatic);
        EXPECT_EQ(o.threshold->bound, t.bound);
    }
}

TEST(Options, DefaultOutputSitsBesideTheInput) {
    struct {
        std::string input;
        std::string output;
    } const cases[] = {
        {"talk.wav", "talk_out.wav"},
        {"shows/monday.wav", "shows/monday_out.wav"},
        {"take.two.wav", "take.two_out.wav"},
        {"recording", "recording_out.wav"},
        {".wav", ".wav_out.wav"},
        {"show.mp3", "show_out.wav"},
        {"a.WAV", "a_out.wav"},
        {"b.Flac", "b_out.wav"},
        {"notes.v2", "notes.v2_out.wav"},
        {"take.two/show", "take.two/show_out.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(default_output_name(c.input), c.output);
    }
    // The format given as the second argument decides the new extension, not the input's; the
    // calls above leave it out and get .wav.
    EXPECT_EQ(default_output_name("show.mp3", output_format::opus), "show_out.opus");
}

// A word can be split no shorter than the shortest word kept, and MP3 and Opus take only their own rates;
// anything else goes through.
TEST(Options, WordLengthsAndRatesAreTakenWhereTheyCanBeKept) {
    // The pairs of word lengths include equal ones, as the longest may be the same as the
    // shortest: 200 with 200, and 330 with a fixed threshold, whose default shortest word is 330.
    // A --max-word of 0 means never, so it is not compared with the 5000 beside it. 12345 Hz
    // passes for Ogg and FLAC, though it is refused for MP3 in the last test.
    const std::vector<std::vector<const char*>> taken = {
        {"--max-word", "330", "-t", "1500", "t.wav"},
        {"--max-word", "100", "-t", "auto", "t.wav"},
        {"--max-word", "100", "t.wav"}, // the batch mode's own threshold is auto's
        {"--max-word", "200", "--min-word", "200", "t.wav"},
        {"--max-word", "0", "--min-word", "5000", "t.wav"},
        {"--min-word", "5000", "t.wav"},
        {"--rate", "12345", "-o", "x.ogg", "t.wav"},
        {"--rate", "12345", "--format", "flac", "--split", "cuts", "t.wav"},
        {"--rate", "22050", "-o", "x.mp3", "t.wav"},
        {"--rate", "16000", "--format", "opus", "--split", "cuts", "-s", "0", "t.wav"},
    };
    for (const auto& args : taken) {
        SCOPED_TRACE(testing::PrintToString(args));
        const auto r = parse(args);
        EXPECT_TRUE(std::holds_alternative<batch_options>(r.value)) << r.err;
    }
}

// Whether the encoder takes `format` at `rate`; asked in a child that ends at once, since libsndfile leaks
// the MP3 encoder it cannot set up.
bool encoder_opens(output_format format, int rate) {
    // The answer comes back as the child's exit status: 0 if the encoder was set up, 1 if its
    // constructor threw. The child leaves by _exit, which skips the exit handlers and does not
    // flush output buffers copied from the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            compressed_encoder encoder(format, "x", {rate, 2});
        } catch (const yammo_error&) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status to read, and counts as an encoder that did not
    // open.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The rates refused before any work are exactly those the encoder would fail on after it.
TEST(Options, ARateIsRefusedWhereTheEncoderCannotOpenItsFormatAtThatRate) {
    // The comparison goes both ways: a rate the parser accepts but the encoder fails on breaks the
    // test, and so does one refused without need. Rates such as 9999 and 12345 are there because
    // some formats take them and others do not.
    for (const output_format format : every_output_format()) {
        for (const int rate : {8000, 9999, 11025, 12000, 12345, 16000, 22050, 24000, 32000, 44100, 48000,
                               88200, 96000, 192000}) {
            const std::string output = "x." + format_name(format);
            SCOPED_TRACE(output + " at " + std::to_string(rate));
            const bool opens = encoder_opens(format, rate);
            // The encoder makes 44100 into Opus's 48000; asked for outright, it is refused instead.
            const bool taken = opens && !(format == output_format::opus && rate == 44100);
            // Kept in a named string because parse is given only a pointer to its characters,
            // which must stay valid until the call returns.
            const std::string typed = std::to_string(rate);
            const auto r = parse({"--rate", typed.c_str(), "-o", output.c_str(), "t.wav"});
            EXPECT_EQ(std::holds_alternative<batch_options>(r.value), taken) << r.err;
        }
    }
}

// Adds nothing to its base; GoogleTest names a suite after its fixture class, so this gives the
// tests a name of their own while they use the base's folder.
class RefusedCommandLines : public tones_test {};

// Every file under `dir`, with its bytes.
std::map<std::string, std::string> files_under(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        // Folders are entered with empty contents, so a run that creates even an empty folder
        // changes the map.
        files[entry.path().string()] = entry.is_regular_file() ? read_bytes(entry.path().string()) : "";
    }
    return files;
}

// Runs the program itself rather than parse(), and checks after each refusal that the folder holds
// the same files with the same bytes. Among the rows, --max-word 100 with --min-word 101 misses by
// a single millisecond, and the MP3 row with --split takes its format from --format, with no
// output name to go by.
TEST_F(RefusedCommandLines, AreRefusedBeforeAnythingIsReadOrWritten) {
    struct refused {
        std::vector<std::string> args;
        std::string message;
    };
    // Not const, since the loop below adds two rows for each option that takes a name.
    std::vector<refused> cases = {
        {{"-o", "", "tones.wav"}, "--output: an empty name; give a file name"},
        {{""}, "INPUT: an empty name; give the name of a recording or a folder"},
        {{"--index", "idx", "--index-only", "-o", "x.wav", "--json", "x.json", "tones.wav"},
         "--index-only writes nothing but the index: leave out -o, --json,"},
        {{"--index", "idx", "--index-only", "--split", "cuts", "--report", "r.html", "tones.wav"},
         "leave out --report, --split,"},
        {{"--max-word", "100", "--min-word", "5000", "tones.wav"},
         "--max-word 100 is shorter than the shortest word, 5000 ms (--min-word)"},
        {{"--max-word", "200", "-t", "1500", "tones.wav"},
         "--max-word 200 is shorter than the shortest word, 330 ms (the default with a fixed threshold): "
         "no word can be split below it; give a --max-word of at least 330 or a lower --min-word"},
        {{"--max-word", "100", "-t", "auto", "--min-word", "101", "tones.wav"}, "shortest word, 101 ms"},
        {{"--rate", "12345", "-o", "x.mp3", "tones.wav"},
         "--rate: MP3 is made at 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz, not "
         "12345"},
        {{"--rate", "96000", "--format", "mp3", "--split", "cuts", "-s", "0", "tones.wav"},
         "--rate: MP3 is made at"},
        {{"--rate", "44100", "-o", "x.opus", "tones.wav"},
         "--rate: Opus is made at 8000, 12000, 16000, 24000 or 48000 Hz, not 44100"},
    };
    // An empty name, apart or after "=", where the parser would otherwise take the next word for it.
    for (const std::string option : {"--output", "--json", "--labels", "--output-labels", "--report",
                                     "--follow", "--split", "--index", "--model"}) {
        const bool folder = option == "--split" || option == "--index" || option == "--model";
        const std::string message =
            option + ": an empty name; give a " + (folder ? "folder" : "file") + " name";
        // The empty name is tried both as a word of its own and after an equals sign. In the
        // second form the next word is -o, which would become the name if the empty value were
        // taken for a missing one.
        cases.push_back({{option, "", "tones.wav"}, message});
        cases.push_back({{option + "=", "-o", "x.wav", "tones.wav"}, message});
    }
    // Taken once, before the first run, so whatever a case leaves behind also fails the cases
    // after it; the first failure is the one to look at.
    const auto before = files_under(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = run_yammo(dir.path(), "", c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with("yammo: ")) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, ""); // the reading of the recording is the first thing a run prints
        EXPECT_EQ(files_under(dir.path()), before);
    }
}

} // namespace
