/*
 * Runs the program with its records switched on and holds them against one another, against the
 * printed transcript and against the output audio. Records::run supplies the shared options, with
 * a fixed seed, and document() parses the run.json that the latest run left, so it has to be
 * called after a run. The JSON is the reference for the label tracks and, together with the input,
 * is enough to rebuild the output file. The last tests turn to file names: clashes that must be
 * refused, and names that are not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "audio/WavFileForIO.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/tones_test.h"

using namespace yammo;

namespace {

using json = nlohmann::json;

// A newline at the end of the text adds no empty last line, so the number of lines equals the
// number of labels.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class Records : public tones_test {
  protected:
    // The extra options come after the shared ones and the input goes last. Repeated runs in one
    // test write to the same file names.
    program_result run(std::vector<std::string> extra) {
        std::vector<std::string> args{"-s",       "6",        "-p",     "--seed",          "3",      "--json",
                                      "run.json", "--labels", "in.txt", "--output-labels", "out.txt"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("tones.wav");
        return run_yammo(dir.path(), "", args);
    }
    json document() const { return json::parse(read_bytes(dir.file("run.json"))); }
};

TEST_F(Records, TheJsonSaysWhatTheTranscriptPrints) {
    // A number and "auto" are both tried, since the JSON stores the first as a number and the
    // second as a string.
    for (const char* threshold : {"1500", "auto"}) {
        SCOPED_TRACE(threshold);
        const auto r = run({"-t", threshold});
        ASSERT_EQ(r.status, 0) << r.err;
        const json doc = document();
        const auto printed = lines_of(r.out);

        std::string classes;
        for (const auto& w : doc["words"]) {
            classes += w["class"].get<std::string>();
            EXPECT_NEAR(w["start_s"].get<double>(), w["start"].get<int>() / 44100.0, 1e-9);
        }
        // Searches for a complete line, so the same letters inside a longer line do not count.
        EXPECT_NE(std::find(printed.begin(), printed.end(), "[start]" + classes + "[end]"), printed.end());
        std::smatch found;
        // The dot does not match a newline here, so both counts come from the same printed line.
        ASSERT_TRUE(
            std::regex_search(r.out, found, std::regex("found ([0-9]+) words .* and ([0-9]+) pauses")));
        EXPECT_EQ(doc["words"].size(), std::stoul(found[1]));
        EXPECT_EQ(doc["pauses"].size(), std::stoul(found[2]));
        // threshold is a plain char pointer; making one side a std::string compares the text and
        // not the addresses.
        EXPECT_EQ(doc["settings"]["threshold"], threshold == std::string("auto") ? json("auto") : json(1500));
        EXPECT_EQ(doc["settings"]["seed"], 3);
        EXPECT_EQ(doc["input"]["sample_rate"], 44100);
        EXPECT_EQ(doc["input"]["channels"], 2);

        // The grammar, printed again from the document.
        const json& g = doc["grammar"];
        std::string grammar = "[start]: " + g["first"].get<std::string>() + "\n";
        // A const json cannot add a missing key, so the document has to hold an entry for each of
        // the six letters, even if its list is empty.
        for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
            grammar += std::string("      ") + letter + ": ";
            for (const auto& next : g["successors"][letter]) {
                // The JSON writes the end of a sentence as "end" and the transcript as "[end]".
                // Only letters are looked up in the counts, where a listed successor must have
                // been seen at least once.
                grammar += next == "end" ? "[end]" : next.get<std::string>();
                if (next != "end") {
                    EXPECT_GT(g["counts"][letter][next.get<std::string>()].get<int>(), 0);
                }
            }
            grammar += "\n";
        }
        EXPECT_NE(r.out.find("Calculating grammar...done.\n" + grammar), std::string::npos) << grammar;

        std::string sentences;
        int number = 0;
        for (const auto& s : doc["sentences"]) {
            // Numbers start at 1. The sentences are searched for between the line that starts
            // generation and "Saving", so one too many or too few fails.
            sentences += "Sentence #" + std::to_string(++number) + ": " + s.get<std::string>() + ".\n";
        }
        EXPECT_NE(r.out.find("starting new sentence generation...\n" + sentences + "Saving"),
                  std::string::npos);
    }
}

TEST_F(Records, ThePiecesRebuildTheOutputFromTheInput) {
    const auto r = run({});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = document();
    const sample input = read_recording(dir.file("tones.wav"));
    sample rebuilt;
    std::int64_t at = 0;
    bool pauses = false;
    for (const auto& p : doc["output"]["pieces"]) {
        // at is the sum of the lengths so far, so the pieces must follow one another without gap
        // or overlap.
        EXPECT_EQ(p["output_start"].get<std::int64_t>(), at);
        const int start = p["input_start"];
        const int end = p["input_end"];
        // input_end is included, and one more pair goes in front of each piece: from 100 to 199
        // there are 100 pairs and the length is 101.
        EXPECT_EQ(p["length"].get<std::int64_t>(), end - start + 2);
        pauses = pauses || p["kind"] == "pause";
        // Has to come before the stretch itself, and is the input's first pair for each piece, not
        // the first pair of the stretch.
        rebuilt.add_pair(input.getLeft(0), input.getRight(0)); // the kept first pair
        rebuilt.append_from(input, start, end - start + 1);
        at += p["length"].get<std::int64_t>();
    }
    // Without a pause among the pieces, the rebuild would have tested words alone.
    EXPECT_TRUE(pauses);
    EXPECT_EQ(doc["output"]["pairs"].get<std::int64_t>(), at);
    write_wav(dir.file("rebuilt.wav"), rebuilt);
    // Whole files are compared, header included, so the rebuilt audio must match in length and
    // format as well as in its samples.
    EXPECT_TRUE(read_bytes(dir.file("rebuilt.wav")) == read_bytes(dir.file("tones_out.wav")));
}

TEST_F(Records, TheLabelTracksLineUpWithTheStretches) {
    const auto r = run({"--threshold", "1500"}); // the recipe's words, cut where they are found
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = document();
    // Each line's times and label, held to the stretch the JSON gives: its bounds in pairs, what it is
    // (a word's class, or "pause"), and a frequency or a place in the input in seconds (the line's own
    // layout is tested on a hand-made run in labels_test).
    struct stretch {
        double start, end;
        std::string what;
        std::vector<double> numbers; // none: the label is `what` alone
    };
    std::vector<stretch> expected;
    for (const auto& w : doc["words"]) {
        expected.push_back({w["start"].get<int>() / 44100.0,
                            w["end"].get<int>() / 44100.0,
                            w["class"].get<std::string>(),
                            {w["frequency"].get<double>()}});
    }
    for (const auto& p : doc["pauses"]) {
        expected.push_back({p["start"].get<int>() / 44100.0, p["end"].get<int>() / 44100.0, "pause", {}});
    }
    // The JSON keeps words and pauses in separate lists, while the label track has them in one,
    // ordered by time.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.start < b.start; });
    // The label pattern's first group must be the class or "pause" and the groups after it the
    // numbers, in the order of the stretch. A failed ASSERT leaves only this lambda, so the second
    // track is still checked.
    const auto check = [](const std::vector<std::string>& lines, const std::vector<stretch>& want,
                          const std::regex& label, double within) {
        ASSERT_EQ(lines.size(), want.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            std::smatch m;
            ASSERT_TRUE(
                std::regex_match(lines[i], m, std::regex("([0-9]+\\.[0-9]{6})\t([0-9]+\\.[0-9]{6})\t(.+)")));
            // Half a unit of the sixth decimal, the most that rounding can move a printed time.
            EXPECT_NEAR(std::stod(m[1]), want[i].start, 5e-7);
            EXPECT_NEAR(std::stod(m[2]), want[i].end, 5e-7);
            const std::string text = m[3].str();
            if (want[i].numbers.empty()) {
                EXPECT_EQ(text, want[i].what);
                continue;
            }
            std::smatch l;
            ASSERT_TRUE(std::regex_match(text, l, label));
            // The match holds the whole text and `what` besides the numbers, hence the 2: three
            // entries for a frequency, four for a place in the input.
            ASSERT_EQ(l.size(), want[i].numbers.size() + 2);
            EXPECT_EQ(l[1].str(), want[i].what);
            for (std::size_t k = 0; k < want[i].numbers.size(); ++k) {
                EXPECT_NEAR(std::stod(l[k + 2]), want[i].numbers[k], within);
            }
        }
    };
    // Frequencies are printed as whole Hz, so 439.6 appears as 440 and may be off by up to 0.5.
    check(lines_of(read_bytes(dir.file("in.txt"))), expected, std::regex("([A-F]) ([0-9]+) Hz"), 0.5);

    std::vector<stretch> pieces;
    for (const auto& p : doc["output"]["pieces"]) {
        const std::int64_t from = p["output_start"];
        // The end is the start plus the length, which counts the extra pair in front: a first
        // piece of 22052 pairs ends at 0.500045 s.
        pieces.push_back({static_cast<double>(from) / 44100.0,
                          static_cast<double>(from + p["length"].get<std::int64_t>()) / 44100.0,
                          p["kind"] == "word" ? p["class"].get<std::string>() : std::string("pause"),
                          {p["input_start"].get<int>() / 44100.0, p["input_end"].get<int>() / 44100.0}});
    }
    // Places in the input have three decimals, so rounding may move them by half a millisecond.
    check(lines_of(read_bytes(dir.file("out.txt"))), pieces,
          std::regex("([A-F]|pause) from ([0-9]+\\.[0-9]{3})-([0-9]+\\.[0-9]{3}) s"), 5e-4);
}

TEST_F(Records, QuietRunsWriteThemTooAndTheSameSeedWritesTheSame) {
    const auto first = run({"-q", "--report", "a.html"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "");
    // Both files are read before the second run, which writes over them under the same names.
    const std::string json_first = read_bytes(dir.file("run.json"));
    const std::string html_first = read_bytes(dir.file("a.html"));
    ASSERT_EQ(run({"-q", "--report", "a.html"}).status, 0);
    EXPECT_EQ(read_bytes(dir.file("run.json")), json_first);
    EXPECT_EQ(read_bytes(dir.file("a.html")), html_first);
    EXPECT_NE(html_first.find("data-src=\"tones.wav\""), std::string::npos); // the input beside the page
}

TEST_F(Records, ARecordNeverReplacesTheInputTheOutputOrAnotherRecord) {
    const std::string before = read_bytes(dir.file("tones.wav"));
    // The arguments are passed whole and not through run(), whose own --json and label options
    // would get in the way. No case gives -o, so tones_out.wav in the second is the name the
    // program chooses for its output.
    struct {
        std::vector<std::string> args;
        std::string error;
    } const cases[] = {
        {{"--json", "tones.wav", "tones.wav"},
         "yammo: tones.wav: is the input or the output file; --json must name another\n"},
        {{"--report", "tones_out.wav", "tones.wav"},
         "yammo: tones_out.wav: is the input or the output file; --report must name another\n"},
        {{"--labels", "x.txt", "--output-labels", "x.txt", "tones.wav"},
         "yammo: x.txt: is named twice, by --labels and --output-labels\n"},
        {{"--json", "missing/run.json", "tones.wav"},
         "yammo: missing/run.json: cannot write: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto r = run_yammo(dir.path(), "", c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
    }
    EXPECT_TRUE(read_bytes(dir.file("tones.wav")) == before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("tones_out.wav"))); // refused before any work
}

// A name in another encoding than UTF-8 (Latin-1's "café") is quoted in valid UTF-8, its odd byte
// replaced, and every record is written.
TEST_F(Records, ANameThatIsNotUtf8IsQuotedAsValidUtf8AndEveryRecordIsWritten) {
    // The byte E9 is followed by a full stop and so begins no valid UTF-8 sequence, though it is
    // an ordinary byte in a Linux file name.
    const std::string name = "caf\xe9.wav";
    std::filesystem::copy_file(dir.file("tones.wav"), dir.file(name));
    const auto r = run_yammo(dir.path(), "",
                             {"-q", "-s", "2", "--json", "run.json", "--labels", "in.txt", "--report",
                              "r.html", "-o", "out\xff.wav", name});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const json doc = document();
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. It stands in for the odd byte only
    // where the name is quoted.
    EXPECT_EQ(doc["input"]["file"], "caf\xef\xbf\xbd.wav");
    EXPECT_EQ(doc["output"]["file"], "out\xef\xbf\xbd.wav");
    const std::string html = read_bytes(dir.file("r.html"));
    EXPECT_NE(html.find("<title>yammo: caf\xef\xbf\xbd.wav</title>"), std::string::npos);
    // The link escapes the original byte as %E9; an escaped replacement character would lead to a
    // file that does not exist.
    EXPECT_NE(html.find("data-src=\"caf%E9.wav\""), std::string::npos) << "the page still finds the file";
    EXPECT_TRUE(std::filesystem::exists(dir.file("in.txt")));
    // The output itself keeps the exact bytes given with -o, unlike its name in the JSON.
    EXPECT_TRUE(std::filesystem::exists(dir.file("out\xff.wav")));
}

} // namespace
