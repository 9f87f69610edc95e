#include "cli/options.h"
#include "cli/typed_numbers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace yammo;

namespace {

struct parse_result {
    std::variant<batch_options, int> value;
    std::string out;
    std::string err;
};

parse_result parse(std::vector<const char*> args) {
    args.insert(args.begin(), "yammo");
    std::ostringstream out;
    std::ostringstream err;
    auto value = parse_options(static_cast<int>(args.size()), args.data(), out, err);
    return {value, out.str(), err.str()};
}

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<int>(r.value));
        EXPECT_EQ(std::get<int>(r.value), 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.starts_with("yammo: ")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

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
    EXPECT_EQ(std::get<batch_options>(parse({"--fade", "t.wav"}).value).fade_ms, 5);
    EXPECT_EQ(std::get<batch_options>(parse({"t.wav", "--fade"}).value).fade_ms, 5);
    EXPECT_EQ(std::get<batch_options>(parse({"--fade", "50", "t.wav"}).value).fade_ms, 50);
    // The word after --fade is its value when it starts like a number, whatever files there are.
    EXPECT_EQ(std::get<batch_options>(parse({"--fade=7", "t.wav"}).value).fade_ms, 7);
    EXPECT_EQ(std::get<batch_options>(parse({"--fade", "-q", "t.wav"}).value).fade_ms, 5);
    EXPECT_EQ(std::get<batch_options>(parse({"--", "--fade"}).value).input, "--fade");
    // Only a WAV file's sizes bound the length.
    for (const char* compressed : {"x.flac", "x.ogg", "x.mp3"}) {
        EXPECT_EQ(std::get<batch_options>(parse({"-s", "30000", "-o", compressed, "t.wav"}).value).seconds,
                  30000);
    }
    struct {
        const char* typed;
        double seconds;
    } const lengths[] = {{"90", 90},        {"90.5", 90.5},    {"1:30", 90},
                         {"1:02:03", 3723}, {"0:00.25", 0.25}, {"24347", 24347}};
    for (const auto& l : lengths) {
        SCOPED_TRACE(l.typed);
        EXPECT_DOUBLE_EQ(std::get<batch_options>(parse({"-s", l.typed, "t.wav"}).value).seconds, l.seconds);
    }

    const auto all = std::get<batch_options>(
        parse({"-s", "0", "-p", "-o", "x.wav", "--seed", "4294967295", "-q", "t.wav"}).value);
    EXPECT_EQ(all.seconds, 0);
    EXPECT_TRUE(all.pauses);
    EXPECT_EQ(all.output, "x.wav");
    EXPECT_EQ(all.seed, 4294967295u);
    EXPECT_TRUE(all.quiet);

    struct {
        const char* value;
        bool automatic;
        int bound;
    } const thresholds[] = {
        {"auto", true, 1500}, {"1", false, 1}, {"1500", false, 1500}, {"32767", false, 32767}};
    for (const auto& t : thresholds) {
        SCOPED_TRACE(t.value);
        const auto o = std::get<batch_options>(parse({"-t", t.value, "t.wav"}).value);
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
    EXPECT_EQ(default_output_name("show.mp3", output_format::opus), "show_out.opus");
}

} // namespace
