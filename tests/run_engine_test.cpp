/*
 * Runs the same options through the yammo program and through run_engine with a
 * collecting_observer, and checks that the observer receives as data what the program prints.
 * run_program_and_engine makes both runs in separate folders and leaves their results in one
 * program_and_engine. The test then compares transcript lines with standard output and warnings
 * with standard error, and checks the progress figures on their own. A fixed seed in each case
 * makes the two runs comparable.
 */
#include "run_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "cli/run_request_of.h"
#include "request/collecting_observer.h"
#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// A newline at the end of the text adds no empty line, and an empty text gives no lines.
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A WAV whose header claims more than the file holds: read with a warning that it is cut off.
void write_cut_off_tones(const std::string& path) {
    // Only the tail goes, so the header keeps its old sizes. The recording must be longer than
    // 44100 bytes, or the unsigned subtraction would wrap round.
    write_wav(path, tone_recording());
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 44100);
}

// The same batch options run by the program at a terminal's streams and by the engine into a
// collecting observer, each writing its own output.
struct program_and_engine {
    program_result program;
    collecting_observer seen;
};

// Returns nothing and fills `runs` instead, because ASSERT_TRUE can only be used in a function
// returning void.
void run_program_and_engine(const std::filesystem::path& folder, const std::vector<std::string>& args,
                            bool corpus, program_and_engine& runs) {
    std::filesystem::create_directories(folder / "program");
    std::filesystem::create_directories(folder / "engine");
    std::vector<std::string> program_args{"-o", "out.wav"};
    program_args.insert(program_args.end(), args.begin(), args.end());
    runs.program = run_yammo((folder / "program").string(), "", program_args);

    // The engine runs inside the test's own process, so it is given the full path of its output
    // where the program gets a folder to run in. The first element takes the place of the
    // program's name, as in main.
    std::vector<std::string> engine_args{"yammo", "-o", (folder / "engine" / "out.wav").string()};
    engine_args.insert(engine_args.end(), args.begin(), args.end());
    // The pointers lead into the strings of engine_args, which must stay unchanged until the
    // options are parsed.
    std::vector<const char*> argv;
    for (const std::string& a : engine_args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream ignored;
    const auto parsed = parse_options(static_cast<int>(argv.size()), argv.data(), ignored, ignored);
    // The parser can answer with something other than batch options; `ignored` then holds whatever
    // it printed.
    ASSERT_TRUE(std::holds_alternative<batch_options>(parsed)) << ignored.str();
    const batch_options& o = std::get<batch_options>(parsed);
    // The seed is dereferenced unchecked, so each case must pass --seed.
    const run_request request = request_of(o, output_name(o), *o.seed, false);
    run_engine engine(request, runs.seen);
    // run_one is handed no inputs and works from the request alone; a corpus gets its list of
    // recordings here.
    if (corpus) {
        engine.run_corpus(o.inputs);
    } else {
        engine.run_one();
    }
}

TEST(RunEngine, ACollectingObserverGetsWhatTheTerminalShowsAsData) {
    scratch_dir dir;
    write_wav(dir.file("a.wav"), tone_recording());
    write_cut_off_tones(dir.file("cut.wav"));
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool corpus;
    } cases[] = {
        {"one recording",
         {"--threshold", "1500", "-s", "10", "--seed", "3", "-p", dir.file("cut.wav")},
         false},
        {"an endless one",
         {"--threshold", "1500", "--endless", "-s", "5", "--seed", "3", dir.file("cut.wav")},
         false},
        {"a corpus of two",
         {"--threshold", "1500", "-s", "10", "--seed", "3", dir.file("a.wav"), dir.file("cut.wav")},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new observer for each case, so lines and warnings do not pile up from one to the next.
        program_and_engine runs;
        run_program_and_engine(dir.path() / c.what, c.args, c.corpus, runs);
        ASSERT_EQ(runs.program.status, 0) << runs.program.err;

        // The terminal's transcript is the engine's, then the front end's own closing line.
        std::vector<std::string> printed = text_lines(runs.program.out);
        ASSERT_FALSE(printed.empty());
        // rfind with position 0 can match only at the start, which makes it a test for a prefix.
        EXPECT_EQ(printed.back().rfind("wrote ", 0), 0U) << printed.back();
        printed.pop_back();
        EXPECT_EQ(runs.seen.transcript_lines(), printed);

        std::vector<std::string> warned;
        for (const std::string& line : text_lines(runs.program.err)) {
            const std::string prefix = "yammo: warning: ";
            // Any line on standard error that is not a warning fails here, before substr cuts the
            // prefix off.
            ASSERT_EQ(line.rfind(prefix, 0), 0U) << line;
            warned.push_back(line.substr(prefix.size()));
        }
        // Each case reads the cut-off recording, so a warning is due; two empty lists would
        // otherwise agree and prove nothing.
        EXPECT_FALSE(warned.empty());
        EXPECT_EQ(runs.seen.warnings(), warned);

        // Each step's fractions end at the whole of it; an endless output's time, at what it wrote.
        std::map<std::string, std::vector<double>> steps;
        for (const auto& f : runs.seen.progress_figures()) {
            // Figures are kept in the order they arrived. An entry is made only when a figure is
            // added, so back() below has one to return.
            steps[f.step].push_back(f.value);
        }
        EXPECT_FALSE(steps.empty());
        for (const auto& [step, figures] : steps) {
            if (step == "streamed") {
                // The output may run past the 5 seconds asked for with -s but not stop short of
                // them, and its time never goes back.
                EXPECT_GE(figures.back(), 5.0);
                EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
            } else {
                // Compared exactly: the last figure must be 1.0 itself, not a fraction rounded
                // close to it.
                EXPECT_EQ(figures.back(), 1.0) << step;
            }
        }
    }
}

} // namespace
