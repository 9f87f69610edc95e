/*
 * Runs the program with --split in a scratch folder and checks what it leaves behind: the names
 * and audio of the cuts, the rows of index.csv, the exit status and the text on standard error.
 * Input is the tones.wav of the test's folder, and csv_rows and files_in turn an index and a
 * folder into lists that compare directly. What a run should leave comes from its own JSON, from
 * tables of exact messages, or from a tree_of snapshot, which has to be taken after the case's
 * files are in place and before the run. Messages are compared word for word, so rewording one in
 * the program means changing it here too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/WavFileForIO.h"
#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/tones_test.h"

using namespace yammo;

namespace {

using json = nlohmann::json;

// Splits on bare commas and knows no quoting, which suits an index whose fields hold neither
// commas nor quotes. An empty line gives a row without fields.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream fields_in(line);
        for (std::string field; std::getline(fields_in, field, ',');) {
            fields.push_back(field);
        }
        // std::getline gives no empty field after a last comma: "x.wav,pause,,0.1,0.2," yields
        // five fields, and this adds the sixth. A pause has no frequency, so its row ends this way
        // and would otherwise fail the check for six fields.
        if (line.ends_with(',')) {
            fields.emplace_back();
        }
        rows.push_back(fields);
    }
    return rows;
}

// A directory iterator promises no order, so the names are sorted. Cuts begin with four digits and
// therefore come in time order, with index.csv after them; tests rely on this when they take
// names[0] or names[k] for a cut. Subfolders are listed by name but not entered.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Cuts : public tones_test {};

// Every word and pause as its own file, in input order, holding exactly the record's pairs, and an
// index that says what the JSON says.
TEST_F(Cuts, EachWordAndPauseIsAFileOfTheRecordsPairsAndTheIndexMatchesTheJson) {
    for (const char* pad : {"0", "30"}) {
        SCOPED_TRACE(std::string("--pad ") + pad);
        // With the parent gone as well, the run has to make both cuts and cuts/new, and the files
        // counted below are this run's alone.
        std::filesystem::remove_all(dir.file("cuts"));
        const auto r = run_yammo(
            dir.path(), "",
            {"-q", "-s", "0", "--pad", pad, "--split", "cuts/new", "--json", "a.json", "tones.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("tones_out.wav"))) << "-s 0 with --split: cuts alone";
        const json doc = json::parse(read_bytes(dir.file("a.json")));
        // One cut as the JSON implies it. The bounds count pairs and end is the last pair
        // included, so a cut is end - start + 1 pairs long; kind is the class letter or "pause".
        struct expected_cut {
            double start_s;
            double end_s;
            int start;
            int end;
            std::string kind;
            // Points into doc, which is const and outlives the list, so sorting or growing the
            // list leaves it valid.
            const json* entry;
        };
        std::vector<expected_cut> expected;
        for (const json& w : doc["words"]) {
            // The 0 holds the place of end_s until the loop after the sort fills it in, for words
            // and pauses alike.
            expected.push_back({w["start_s"], 0, w["start"], w["end"], w["class"], &w});
        }
        for (const json& p : doc["pauses"]) {
            expected.push_back({p["start_s"], 0, p["start"], p["end"], "pause", &p});
        }
        // Words were added before pauses, and a stable sort keeps a word ahead of a pause that
        // starts at the same pair.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });
        // A pause gives way to the widened words beside it, up to the pair where they meet.
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // A reference, so that trimming changes the list itself. Only pauses are trimmed and
            // only against words, whose bounds stay put, so no step depends on an earlier one.
            expected_cut& c = expected[k];
            if (c.kind == "pause" && k > 0 && expected[k - 1].kind != "pause") {
                // If a widened word ends at pair 1500 and the pause began at 1000, the pause now
                // starts at 1500. Both cuts hold that pair, since ends are inclusive.
                c.start = std::max(c.start, expected[k - 1].end);
            }
            if (c.kind == "pause" && k + 1 < expected.size() && expected[k + 1].kind != "pause") {
                c.end = std::min(c.end, expected[k + 1].start);
            }
            if (c.kind == "pause") {
                // Trimming may have moved the bounds, so a pause's seconds are worked out again
                // from its pairs: pair 22050 is 0.5 s. A word keeps the seconds the JSON gives.
                c.start_s = c.start / 44100.0;
                c.end_s = c.end / 44100.0;
            } else {
                c.end_s = (*c.entry)["end_s"];
            }
        }
        // More than ten of each keeps the loop below from passing on a nearly empty split.
        ASSERT_GT(doc["words"].size(), 10U);
        ASSERT_GT(doc["pauses"].size(), 10U);

        const auto names = files_in(dir.file("cuts/new"));
        ASSERT_EQ(names.size(), expected.size() + 1) << "one file per word and pause, and the index";
        const auto rows = csv_rows(read_bytes(dir.file("cuts/new/index.csv")));
        ASSERT_EQ(rows.size(), expected.size() + 1);
        EXPECT_EQ(rows[0],
                  (std::vector<std::string>{"file", "kind", "class", "start_s", "end_s", "frequency_hz"}));
        const sample input = read_recording(dir.file("tones.wav"));
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const expected_cut& c = expected[k];
            // Row 0 is the header, so cut k stands in row k + 1. The sorted names need no such
            // shift, because index.csv comes last there.
            const auto& row = rows[k + 1];
            SCOPED_TRACE(row[0]);
            ASSERT_EQ(row.size(), 6U);
            // Named by its place in time, four digits, what it is and where it starts, to the ms.
            std::smatch name;
            ASSERT_TRUE(std::regex_match(row[0], name,
                                         std::regex("([0-9]{4})-([A-F]|pause)-([0-9]+\\.[0-9]{3})\\.wav")));
            EXPECT_EQ(std::stoul(name[1]), k + 1);
            EXPECT_EQ(name[2].str(), c.kind);
            // The name carries three decimals, and rounding to them moves a time by at most half a
            // millisecond.
            EXPECT_NEAR(std::stod(name[3]), c.start_s, 5e-4);
            EXPECT_EQ(names[k], row[0]);
            EXPECT_EQ(row[1], c.kind == "pause" ? "pause" : "word");
            EXPECT_EQ(row[2], c.kind == "pause" ? "" : c.kind);
            // Printing through json gives the digits the JSON library writes for this double, so
            // the index must carry the same text and not merely a close value.
            EXPECT_EQ(row[3], json(c.start_s).dump());
            EXPECT_EQ(row[4], json(c.end_s).dump());
            if (k > 0) {
                // Equality is allowed, as a pause trimmed against a word shares that one pair with
                // it.
                EXPECT_GE(c.start, expected[k - 1].end)
                    << "no two cuts share more than the pair where they meet";
            }
            EXPECT_EQ(row[5], c.kind == "pause" ? "" : (*c.entry)["frequency"].dump());

            const sample cut = read_recording(dir.file("cuts/new/" + row[0]));
            ASSERT_EQ(cut.getLength(), c.end - c.start + 1);
            // ASSERT ends the test at the first pair that differs; EXPECT would report each one of
            // a shifted cut. The length check before it keeps both indexes in step.
            for (int i = 0; i < cut.getLength(); ++i) {
                ASSERT_EQ(cut.getLeft(i), input.getLeft(c.start + i)) << i;
                ASSERT_EQ(cut.getRight(i), input.getRight(c.start + i)) << i;
            }
        }
    }
}

// A cut that does not fit is an error naming it; what was written before it stays, and the index lists
// exactly that.
TEST_F(Cuts, AFileThatDoesNotFitStopsTheRunAndTheIndexSaysHowFarItGot) {
    const auto r = run_yammo(
        dir.path(), "", {"--threshold", "1500", "-q", "-s", "0", "--split", "cuts", "tones.wav"}, [] {
            // The limit holds for each file on its own, not for the folder's total. Going past it
            // raises SIGXFSZ, which ends a process by default, so the message expected below also
            // shows that the program outlived the signal and saw the write fail.
            const rlimit limit{80000, 80000}; // the shorter words fit, the longer ones do not
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(r.status, 1);
    std::smatch m;
    // The group keeps the name of the cut that failed for the last check. Its pattern takes a
    // class letter only, so the cut that stops this run has to be a word.
    ASSERT_TRUE(std::regex_match(r.err, m,
                                 std::regex("yammo: cuts/([0-9]{4}-[A-F]-[0-9.]+\\.wav): cannot write: "
                                            "File too large\n")))
        << r.err;
    const auto names = files_in(dir.file("cuts"));
    const auto rows = csv_rows(read_bytes(dir.file("cuts/index.csv")));
    ASSERT_GT(rows.size(), 2U) << "some cuts fitted";
    std::vector<std::string> listed;
    // Starts at 1 to leave out the header. The index does not list itself, so its own name is
    // added before comparing with the folder.
    for (std::size_t k = 1; k < rows.size(); ++k) {
        listed.push_back(rows[k][0]);
    }
    listed.push_back("index.csv");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(names, listed) << "the index lists exactly the files written, and nothing half-written is left";
    // Names compare as text, which follows time because the number is padded to four digits:
    // "0003-" sorts before "0010-", while "3-" would sort after "10-".
    EXPECT_LT(rows.back()[0], m[1].str()) << "the cuts before the failing one";
}

// The cuts take --format, not the main output's extension.
TEST_F(Cuts, TheFormatIsTheOneFormatNamesWavWithout) {
    struct {
        std::vector<std::string> args;
        const char* extension;
    } const cases[] = {
        {{"-o", "out.flac"}, ".wav"},
        {{"-o", "out.flac", "--format", "flac"}, ".flac"},
        {{"-o", "out.opus", "--format", "opus"}, ".opus"},
        {{"-o", "out.aiff", "--format", "aiff"}, ".aiff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        // With no folder left from the format before, names[0] can only be a cut of this run.
        std::filesystem::remove_all(dir.file("cuts"));
        std::vector<std::string> args{"-q", "-s", "1", "--split", "cuts"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("tones.wav");
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto names = files_in(dir.file("cuts"));
        // More than two names means at least two cuts beside the index, so the first sorted name
        // is a cut.
        ASSERT_GT(names.size(), 2U);
        EXPECT_TRUE(names[0].ends_with(c.extension)) << names[0];
    }
}

// A --split that names a file, or a folder under one, is refused before any work, with nothing written.
TEST_F(Cuts, AFolderThatCannotBeIsRefusedBeforeTheAnalysis) {
    // One path is an existing file, the other lies beneath it; the system reports the second as
    // "Not a directory", and that text is part of the expected message.
    struct {
        const char* split;
        const char* message;
    } const cases[] = {
        {"tones.wav", "yammo: tones.wav: is not a folder; --split needs one, or a name for a new one\n"},
        {"tones.wav/cuts", "yammo: tones.wav/cuts: cannot make the folder: Not a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.split);
        // Run without -q, so the empty standard output below shows that the program stopped before
        // it reported any progress.
        const auto r = run_yammo(dir.path(), "", {"-s", "0", "--split", c.split, "tones.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"tones.wav"});
    }
}

// --split is a folder yammo owns: it never writes over the run's other files, a file someone planted
// or a file of the user's, nor through a link or into a FIFO. A run it refuses writes nothing.
TEST_F(Cuts, ASplitThatWouldTakeAFileItDoesNotOwnIsRefusedBeforeAnyWorkAndWritesNothing) {
    namespace fs = std::filesystem;
    // Has the full form of a cut's name: number, class and start in seconds. It serves both as the
    // name of an input and as a file planted in the folder.
    const std::string cut_name = "0001-A-0.000.wav";
    // One case: plant prepares the folder after it has been emptied and before the snapshot, so
    // what it makes counts as already there. The args follow "-q -s 1" on the command line.
    struct row {
        const char* name;
        std::function<void()> plant;
        std::vector<std::string> args;
        std::string error; // empty: the run succeeds
    };
    // copy_file makes no folders, so the target's parent is created first.
    const auto copy_input = [&](const std::string& to) {
        fs::create_directories(fs::path(dir.file(to)).parent_path());
        fs::copy_file(dir.file("tones.wav"), dir.file(to));
    };
    // The first five rows name one of the run's own files inside the folder, the next four plant
    // something there that is not the program's, and the last two must succeed. The lambdas
    // capture by reference, so dir, cut_name and copy_input have to outlive the table.
    const std::vector<row> rows = {
        {"the input, split in its own folder",
         [&] { copy_input(cut_name); },
         {"--split", ".", cut_name},
         "yammo: " + cut_name +
             ": is the input and lies in --split's folder . under a name its cuts take; "
             "split into another folder\n"},
        {"the output as the index",
         [] {},
         {"--split", "cuts", "-o", "cuts/index.csv", "--format", "wav", "tones.wav"},
         "yammo: cuts/index.csv: is the output and lies in --split's folder cuts under a name its cuts take; "
         "split into another folder\n"},
        {"the output as a cut",
         [] {},
         {"--split", "cuts", "-o", "cuts/0001-C-0.000.wav", "tones.wav"},
         "yammo: cuts/0001-C-0.000.wav: is the output and lies in --split's folder cuts under a name its "
         "cuts "
         "take; split into another folder\n"},
        {"--json as the index",
         [] {},
         {"--split", "cuts", "--json", "cuts/index.csv", "tones.wav"},
         "yammo: cuts/index.csv: is --json's file and lies in --split's folder cuts under a name its cuts "
         "take; split into another folder\n"},
        {"--labels as a cut, through a link",
         [&] {
             fs::create_directory(dir.file("cuts"));
             // The link's target does not exist yet and its own name looks harmless. The clash
             // shows only when the link is followed to where writing would create the file.
             fs::create_symlink("cuts/0002-pause-0.801.wav", dir.file("labels.txt"));
         },
         {"--split", "cuts", "--labels", "labels.txt", "tones.wav"},
         "yammo: labels.txt: is --labels' file and lies in --split's folder cuts under a name its cuts take; "
         "split into another folder\n"},
        {"a planted link as the index",
         [&] {
             fs::create_directory(dir.file("cuts"));
             // A link's target is read from the folder that holds the link, so this one leads to
             // victim.txt at the top of the scratch folder, and writing the index through it would
             // replace that file's content.
             fs::create_symlink("../victim.txt", dir.file("cuts/index.csv"));
         },
         {"--split", "cuts", "tones.wav"},
         "yammo: cuts/index.csv: is not the index of an earlier split but a link, FIFO or device; --split "
         "writes through none: remove it or split into another folder\n"},
        {"a planted FIFO as the index",
         [&] {
             fs::create_directory(dir.file("cuts"));
             // Opening a FIFO to write waits for a reader, so a program that opened it before
             // looking at its type would hang here. A failed ASSERT inside the lambda leaves only
             // the lambda, not the test.
             ASSERT_EQ(::mkfifo(dir.file("cuts/index.csv").c_str(), 0644), 0);
         },
         {"--split", "cuts", "tones.wav"},
         "yammo: cuts/index.csv: is not the index of an earlier split but a link, FIFO or device; --split "
         "writes through none: remove it or split into another folder\n"},
        {"a user's file under a cut's name",
         [&] { copy_input("cuts/" + cut_name); },
         {"--split", "cuts", "tones.wav"},
         "yammo: cuts: holds " + cut_name +
             ", which a cut may take but no earlier split's index.csv lists; "
             "remove it or split into another folder\n"},
        {"a user's own index.csv",
         [&] {
             fs::create_directory(dir.file("cuts"));
             // Lacks the header row that the program's own index begins with.
             write_bytes(dir.file("cuts/index.csv"), "my,own\n");
         },
         {"--split", "cuts", "tones.wav"},
         "yammo: cuts/index.csv: is not the index of an earlier split; --split writes over nothing: move it "
         "or "
         "split into another folder\n"},
        {"a folder of unrelated files",
         [&] {
             fs::create_directory(dir.file("cuts"));
             write_bytes(dir.file("cuts/notes.txt"), "mine");
             // Starts with four digits like a cut, but has neither kind nor start time, so it must
             // not be taken for one. The run succeeds and leaves it alone.
             write_bytes(dir.file("cuts/0001.wav"), "mine");
         },
         {"--split", "cuts", "tones.wav"},
         ""},
        {"a folder not made yet, the output in it",
         [] {},
         {"--split", "new/cuts", "-o", "new/cuts/out.wav", "tones.wav"},
         ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rows leave links, a FIFO or cuts behind, so each starts from an emptied folder with the
        // input and victim.txt written anew.
        for (const auto& e : fs::directory_iterator(dir.path())) {
            fs::remove_all(e.path());
        }
        write_wav(dir.file("tones.wav"), tone_recording());
        write_bytes(dir.file("victim.txt"), "precious");
        r.plant();
        const auto before = tree_of(dir.path());
        std::vector<std::string> args{"-q", "-s", "1"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const auto result = run_yammo(dir.path(), "", args);
        EXPECT_EQ(result.err, r.error);
        EXPECT_EQ(result.status, r.error.empty() ? 0 : 1);
        const auto after = tree_of(dir.path());
        if (!r.error.empty()) {
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print the contents of whole
            // audio files when it fails.
            EXPECT_TRUE(after == before) << "a refused run writes nothing";
            continue;
        }
        // A run that succeeds adds files of its own, so only those present before it are compared.
        for (const auto& [name, content] : before) {
            EXPECT_TRUE(after.count(name) == 1 && after.at(name) == content) << name << " kept its bytes";
        }
    }
}

// A folder that holds an earlier split gets this one in its place: the cuts its index lists go, the
// user's files stay.
TEST_F(Cuts, ASecondSplitReplacesTheFirstAndLeavesTheUsersFiles) {
    namespace fs = std::filesystem;
    for (const char* format : {"wav", "opus", "aiff"}) { // every format's cuts are known as cuts again
        SCOPED_TRACE(format);
        fs::remove_all(dir.file("cuts"));
        fs::create_directory(dir.file("cuts"));
        write_bytes(dir.file("cuts/notes.txt"), "mine");
        ASSERT_EQ(
            run_yammo(dir.path(), "", {"-q", "-s", "0", "--format", format, "--split", "cuts", "tones.wav"})
                .status,
            0);
        const auto first = files_in(dir.file("cuts"));
        // The padding differs from the first run's, so cuts can change their bounds while the
        // folder already holds a split.
        const auto r =
            run_yammo(dir.path(), "",
                      {"-q", "-s", "0", "--pad", "30", "--format", format, "--split", "cuts", "tones.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Built from the second index plus the user's file, so a cut of the first run that stayed
        // behind unlisted would show up as an extra name.
        std::vector<std::string> expected{"index.csv", "notes.txt"};
        const auto rows = csv_rows(read_bytes(dir.file("cuts/index.csv")));
        for (std::size_t k = 1; k < rows.size(); ++k) {
            expected.push_back(rows[k][0]);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files_in(dir.file("cuts")), expected);
        EXPECT_EQ(read_bytes(dir.file("cuts/notes.txt")), "mine");
        // Padding moves the bounds of cuts but not their number, so both listings, each with
        // index.csv and notes.txt, are equally long.
        EXPECT_EQ(first.size(), expected.size());
        EXPECT_NE(read_recording(dir.file("cuts/" + rows[1][0])).getLength(), 0)
            << "the cuts are the second run's";
    }
}

// A folder the user may not write, or an earlier split of another user's in a sticky folder, is found
// before any work: nothing is written, not even the output. Tried as a user who is not root.
TEST_F(Cuts, AFolderTheUserMayNotChangeIsRefusedBeforeTheOutputIsWritten) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make the folders of another user";
    }
    namespace fs = std::filesystem;
    // The other user runs a copy of the program here, as the checkout may be closed to other users.
    const std::string program = dir.file("yammo-program");
    fs::copy_file(YAMMO_BINARY, program);
    fs::permissions(program, fs::perms(0755));
    constexpr uid_t nobody = 65534;
    // Lets the other user create out.wav here, so that only the cuts folder can be the reason for
    // a refusal.
    fs::permissions(dir.path(), fs::perms::all);
    // The error is matched as the end of the message, since the sticky case begins with the name
    // of a cut that is not spelled out here.
    struct {
        const char* name;
        fs::perms mode;
        bool earlier_split;
        std::string error;
    } const cases[] = {
        {"not writable", fs::perms(0555), false, "yammo: cuts: cannot write: Permission denied\n"},
        {"sticky, with another user's cuts", fs::perms(01777), true,
         "is an earlier cut that belongs to another user, and this folder lets only its owner remove it; "
         "split into another folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("cuts"));
        fs::remove(dir.file("out.wav"));
        if (c.earlier_split) {
            // This split runs as root, so its cuts belong to root. In the sticky folder (01777)
            // others may add files but not remove these.
            ASSERT_EQ(run_yammo(dir.path(), "", {"-q", "-s", "0", "--split", "cuts", "tones.wav"}).status, 0);
        } else {
            fs::create_directory(dir.file("cuts"));
        }
        // Set last, once the folder has been filled or made, and before the snapshot.
        fs::permissions(dir.file("cuts"), c.mode);
        const auto before = tree_of(dir.path());
        // The arguments are empty because the hook replaces the child process with the copied
        // program and its own argument list.
        const auto r = run_yammo(dir.path(), "", {}, [&] {
            // The group changes first, since a process that has given up root may no longer change
            // it. The move into the folder comes last and makes the relative names cuts, out.wav
            // and tones.wav resolve there.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0 || ::chdir(dir.path().c_str()) != 0) {
                // 125 here and 127 below differ from the expected status 1, so a failed set-up
                // cannot pass for a refusal. _exit also skips the exit handlers and buffered
                // output the child inherited from the test process.
                _exit(125);
            }
            const char* argv[] = {program.c_str(), "-s",        "1",    "--split", "cuts", "-o",
                                  "out.wav",       "tones.wav", nullptr};
            ::execv(program.c_str(), const_cast<char* const*>(argv));
            _exit(127);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("yammo: ") && r.err.ends_with(c.error)) << r.err;
        EXPECT_TRUE(tree_of(dir.path()) == before) << "nothing written";
    }
}

} // namespace
