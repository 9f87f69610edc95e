/*
 * Tests the index that keeps analyses between runs, from two sides. The Index tests run the whole
 * program in a scratch folder: one run fills the index, the test then leaves, spoils or replaces
 * an entry, and a later run has to say how many analyses it took from the index and still make the
 * right output. The IndexKey tests call keep and look_up directly to settle which settings an
 * entry depends on. Runs in one test share the folder idx, so a test that needs a fresh analysis
 * has to empty that folder first.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "analyse_recording.h"
#include "corpus/analysis_index.h"
#include "run.h"
#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Halves both channels pair by pair, so the result is as long as `s` but sounds different. Applied
// twice it gives a quarter of the level, which matches neither of the two recordings the fixture
// writes.
sample quieter(const sample& s) {
    sample out;
    for (int i = 0; i < s.getLength(); ++i) {
        out.add_pair(s.getLeft(i) / 2, s.getRight(i) / 2);
    }
    return out;
}

// googletest builds a new fixture for each test, so each one starts with its own folder, its own
// two recordings and no index.
class Index : public testing::Test {
  protected:
    void SetUp() override {
        write_wav(dir.file("a.wav"), tone_recording());
        write_wav(dir.file("b.wav"), quieter(tone_recording()));
    }
    program_result run(const std::string& output, std::vector<std::string> extra = {},
                       const std::string& index = "idx") {
        // The seed is fixed, so two runs with the same options can be compared byte for byte.
        // `extra` goes before the recordings' names, and `index` and `output` are relative to the
        // scratch folder the program is run in.
        std::vector<std::string> args{"-s", "6", "-p", "--seed", "4", "--index", index, "-o", output};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"a.wav", "b.wav"});
        return run_yammo(dir.path(), "", args);
    }
    // The entry the index keeps for recording `name`.
    std::string entry_of(const std::string& name) const {
        // Entries are searched by content, since a test does not know what name the index gave
        // them. The "/" before `name` keeps a.wav from matching a recording called data.wav.
        for (const auto& file : fs::directory_iterator(dir.file("idx"))) {
            // With exceptions turned off, a file that is not JSON comes back as discarded and is
            // passed over. A truncated entry can therefore not be found this way: take its path
            // before spoiling it.
            const json entry = json::parse(read_bytes(file.path().string()), nullptr, false);
            if (!entry.is_discarded() &&
                entry["recording"]["path"].get<std::string>().ends_with("/" + name)) {
                return file.path().string();
            }
        }
        return "";
    }
    scratch_dir dir;
};

TEST_F(Index, ASecondRunTakesEveryAnalysisFromTheIndexAndMakesTheSameOutput) {
    // Each set of options leaves other fields in an entry, and every one must pass its checks.
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"-t", "auto"},
        {"--pad", "20", "--edges"},
        {"--room-tone"},
        {"--pitch", "f0"},
        {"--max-word", "400"},
    };
    for (const auto& options : option_sets) {
        SCOPED_TRACE(testing::PrintToString(options));
        // The sets share one folder, so the entries of the previous set have to go before the
        // first run can be expected to take 0 of 2.
        fs::remove_all(dir.file("idx"));
        const auto first = run("first.wav", options);
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_NE(first.out.find("0 of 2 taken from the index idx"), std::string::npos) << first.out;
        const auto second = run("second.wav", options);
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_NE(second.out.find("2 of 2 taken from the index idx"), std::string::npos) << second.out;
        EXPECT_EQ(second.err, first.err); // the warnings of an analysis come back with it
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole audio files, as
        // EXPECT_EQ would.
        EXPECT_TRUE(read_bytes(dir.file("first.wav")) == read_bytes(dir.file("second.wav")));
    }
}

TEST_F(Index, AnEntryKeepsTheRecordingsModificationTimeInNanosecondsSinceTheEpoch) {
    ASSERT_EQ(run("out.wav").status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("a.wav").c_str(), &st), 0);
    const json entry = json::parse(read_bytes(entry_of("a.wav")));
    // The expected value comes from stat, not from std::filesystem, whose file clock has an epoch
    // the standard leaves open. The seconds are widened to 64 bits before the multiplication: 5 s
    // and 7 ns give 5000000007, already more than 32 bits hold.
    EXPECT_EQ(entry["recording"]["mtime_ns"].get<std::int64_t>(),
              std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec);
}

TEST_F(Index, EntriesMadeOneJobAtATimeServeTheRunOverAll) {
    // This run also fills idx. The folder is removed next, so that the later run can only be
    // served by the entries made one at a time.
    ASSERT_EQ(run("direct.wav").status, 0);
    fs::remove_all(dir.file("idx"));
    for (const char* name : {"a.wav", "b.wav"}) {
        // These jobs give neither -s nor --seed, although the run over both recordings does. That
        // run still takes 2 of 2, so an entry made without those options has to serve a run that
        // gives them.
        const auto r = run_yammo(dir.path(), "", {"-p", "--index", "idx", "--index-only", name});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("kept the analysis of 1 in idx"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(dir.file("a_out.wav")));
    const auto r = run("indexed.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 of 2 taken from the index"), std::string::npos) << r.out;
    EXPECT_TRUE(read_bytes(dir.file("direct.wav")) == read_bytes(dir.file("indexed.wav")));
}

TEST_F(Index, AStaleOrDamagedEntryIsAnalysedAgainWithAWarning) {
    struct {
        const char* what;
        std::function<void(const std::string& entry, const scratch_dir& dir)> spoil; // a.wav's entry
        std::vector<std::string> extra;
        std::string warning;
        // The default fits a row that spoils a.wav alone, as b.wav's entry still serves. Changed
        // options miss both entries, so that row expects 0 of 2 instead.
        std::string taken = "1 of 2 taken from the index";
    } const cases[] = {
        {"truncated",
         [](const std::string& entry, const scratch_dir&) {
             write_bytes(entry, read_bytes(entry).substr(0, 200));
         },
         {},
         "a.wav: its index entry"},
        {"another version",
         [](const std::string& entry, const scratch_dir&) {
             json doc = json::parse(read_bytes(entry));
             // The entry stays well-formed JSON with its analysis untouched, so nothing but the
             // version can be the ground for refusing it.
             doc["version"] = 0;
             write_bytes(entry, doc.dump());
         },
         {},
         "a.wav: its index entry was made by another version of the index; analysed again"},
        {"other options",
         [](const std::string&, const scratch_dir&) {},
         {"--min-word", "200"},
         "a.wav: it was indexed with other analysis options",
         "0 of 2 taken from the index"},
        {"the recording changed",
         [](const std::string&, const scratch_dir& dir) {
             write_wav(dir.file("a.wav"), quieter(quieter(tone_recording())));
             // The new recording has as many pairs as the old one, so its length gives nothing
             // away. Moving the time on by 5 s makes the change visible even if both writes fall
             // within one tick of the file system's clock.
             fs::last_write_time(dir.file("a.wav"),
                                 fs::last_write_time(dir.file("a.wav")) + std::chrono::seconds(5));
         },
         {},
         "a.wav: it has changed since it was indexed; analysed again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.file("idx"));
        // Written again for each row, because a row may change the recording itself and the next
        // one has to start from the original.
        write_wav(dir.file("a.wav"), tone_recording());
        ASSERT_EQ(run("indexed.wav").status, 0);
        // The entry's path is looked up while the entry is still readable. The run before this
        // line had no extra options, so a row with `extra` meets entries made under different
        // settings.
        c.spoil(entry_of("a.wav"), dir);
        const auto r = run("again.wav", c.extra);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(c.taken), std::string::npos) << r.out;
        // Analysed again, the recording gives what a fresh analysis of it gives.
        fs::remove_all(dir.file("idx"));
        // The index was emptied just before, so this run has to analyse both recordings itself and
        // can serve as the reference.
        ASSERT_EQ(run("fresh.wav", c.extra).status, 0);
        EXPECT_TRUE(read_bytes(dir.file("fresh.wav")) == read_bytes(dir.file("again.wav")));
    }
}

// A change to the analysis an entry holds, `a`, which the recording's own `words`, `pauses` and `pairs`
// help to aim.
using edit = std::function<void(json& a, const json& words, const json& pauses, int pairs)>;

std::function<void(const std::string&, const scratch_dir&)> edited(const edit& change) {
    // `change` is captured by copy, because the returned function is stored in a table and called
    // long after the argument it was built from is gone.
    return [change](const std::string& entry, const scratch_dir&) {
        json doc = json::parse(read_bytes(entry));
        json& a = doc["analysis"];
        // Copies, not references: a change may erase or overwrite parts of `a` and still needs the
        // old values. The row that swaps a word's start and end reads both from here while it
        // writes over them.
        const json words = a["words"];
        const json pauses = a["pauses"];
        change(a, words, pauses, a["pairs"].get<int>());
        write_bytes(entry, doc.dump());
    };
}

TEST_F(Index, AnEntryThatIsNoFileOrIsDamagedIsAnalysedAgainWithAWarningNamingIt) {
    // Edges and room tone in the entries, so that their checks are reached.
    const std::vector<std::string> options = {"--pad", "20", "--room-tone"};
    // One run makes both the reference output and the entries. The recordings do not change in
    // this test, so the bytes saved in `original` stay a valid entry for a.wav and can be put back
    // before each row.
    ASSERT_EQ(run("fresh.wav", options).status, 0);
    const std::string entry = entry_of("a.wav");
    // The path as the warnings give it: relative, because the program is told the index is idx and
    // not the scratch folder's full path.
    const std::string entry_name = "idx/" + fs::path(entry).filename().string();
    const std::string original = read_bytes(entry);
    struct {
        const char* what;
        std::function<void(const std::string& entry, const scratch_dir& dir)> spoil;
        std::string warning; // after "its index entry ENTRY "
        std::string also = "";
    } const cases[] = {
        {"a link to an entry elsewhere",
         [](const std::string& entry, const scratch_dir& dir) {
             // The link leads to an intact entry, so a program that followed it would find nothing
             // to complain of. Being a link is reason enough to refuse it.
             fs::rename(entry, dir.file("elsewhere.json"));
             fs::create_symlink(dir.file("elsewhere.json"), entry);
         },
         "is a symbolic link, which yammo does not follow"},
        {"a dangling link",
         [](const std::string& entry, const scratch_dir& dir) {
             fs::remove(entry);
             fs::create_symlink(dir.file("nothing.json"), entry);
         },
         "is a symbolic link, which yammo does not follow"},
        {"a link to a device that never ends",
         [](const std::string& entry, const scratch_dir&) {
             fs::remove(entry);
             // Reading this device never reaches an end, so the link has to be noticed before
             // anything is read through it.
             fs::create_symlink("/dev/zero", entry);
         },
         "is a symbolic link, which yammo does not follow"},
        {"a FIFO, which no one writes",
         [](const std::string& entry, const scratch_dir&) {
             fs::remove(entry);
             // Opening a FIFO for reading normally waits until someone opens it for writing, which
             // nobody does here, so a plain open would hang the test. A failed assertion leaves
             // only this lambda; the loop would go on with the row.
             ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
         },
         "is a FIFO, not a file"},
        {"a folder, which cannot be replaced either",
         [](const std::string& entry, const scratch_dir&) {
             fs::remove(entry);
             // A file cannot take the place of a folder, so this row expects two messages: the
             // entry cannot be used, and the new analysis cannot be kept. The output has to be
             // made all the same.
             fs::create_directory(entry);
         },
         "is a folder, not a file", ": cannot write: Is a directory; its analysis is not kept in the index"},
        {"larger than any entry",
         [](const std::string& entry, const scratch_dir&) { fs::resize_file(entry, (64 << 20) + 1); },
         "is 67108865 bytes, more than any entry takes"},
        {"not JSON",
         [](const std::string& entry, const scratch_dir&) {
             write_bytes(entry, read_bytes(entry).substr(0, 200));
         },
         "is damaged (not an index entry)"},
        {"brackets nested without end",
         [](const std::string& entry, const scratch_dir&) { write_bytes(entry, std::string(1 << 20, '[')); },
         "is damaged (nested deeper than any entry)"},
        {"a format of the wrong type",
         [](const std::string& entry, const scratch_dir&) {
             json doc = json::parse(read_bytes(entry));
             // Still valid JSON, but a number where a text belongs. Reading it as a text would
             // make the JSON library throw, and the run has to turn that into its own warning.
             doc["format"] = 7;
             write_bytes(entry, doc.dump());
         },
         "is damaged (not an index entry)"},
        {"a recording that is no object",
         [](const std::string& entry, const scratch_dir&) {
             json doc = json::parse(read_bytes(entry));
             // A text has no fields, so looking for a path or a time inside it has to be preceded
             // by a check that it is an object.
             doc["recording"] = "a.wav";
             write_bytes(entry, doc.dump());
         },
         "is damaged (it names no recording)"},
        {"a field missing", edited([](json& a, const json&, const json&, int) { a.erase("pauses"); }),
         "is damaged (no pauses)"},
        {"a rate as a text",
         edited([](json& a, const json&, const json&, int) { a["sample_rate"] = "44100"; }),
         "is damaged (sample_rate is not a whole number from 1 to 2147483647)"},
        {"words that are no list", edited([](json& a, const json&, const json&, int) { a["words"] = 5; }),
         "is damaged (words is not a list)"},
        {"the found figures as a list",
         edited([](json& a, const json&, const json&, int) { a["found"] = {1}; }),
         "is damaged (not an object where mean_word_s belongs)"},
        {"a start between two pairs",
         edited([](json& a, const json&, const json&, int) { a["words"][0][0] = 1.5; }),
         "is damaged (word 0's start is not a whole number"},
        {"a rate that is not the recording's",
         edited([](json& a, const json&, const json&, int) { a["sample_rate"] = 48000; }),
         "is damaged (sample_rate or channels is not the recording's)"},
        {"a length that is not the recording's",
         edited([](json& a, const json&, const json&, int pairs) { a["pairs"] = 2 * pairs; }),
         "is damaged (pairs is not the recording's length)"},
        {"more pairs than a count holds",
         edited([](json& a, const json&, const json&, int) { a["pairs"] = 1e30; }),
         "is damaged (pairs is not a whole number"},
        {"an end past any signed count", edited([](json& a, const json&, const json&, int) {
             // The largest unsigned 64-bit number, 18446744073709551615, is a whole number in JSON
             // but turns into -1 when converted to a signed one. The range has to be checked
             // before the conversion.
             a["words"][0][1] = std::numeric_limits<std::uint64_t>::max();
         }),
         "is damaged (word 0's end is not a whole number"},
        {"a frequency no float holds",
         edited([](json& a, const json&, const json&, int) { a["words"][0][2] = 1e300; }),
         "is damaged (word 0's frequency is not a number in its range)"},
        {"a level no count holds", edited([](json& a, const json&, const json&, int) {
             // 2 to the power of 40 is 1099511627776: it fits 64 bits but not 32. Cut down to its
             // low 32 bits it would be 0, which looks like an ordinary level.
             a["found"]["levels"][0] = std::int64_t{1} << 40;
         }),
         "is damaged (a level is not a whole number"},
        {"a negative start", edited([](json& a, const json&, const json&, int) { a["pauses"][0][0] = -5; }),
         "is damaged (pause 0's start is not a whole number"},
        {"a word that ends before it starts", edited([](json& a, const json& words, const json&, int) {
             // All three values are the word's own and in range, so only comparing start with end
             // can show the damage.
             a["words"][0] = {words[0][1], words[0][0], words[0][2]};
         }),
         "is damaged (word 0 ends before it starts)"},
        {"words that overlap",
         edited([](json& a, const json& words, const json&, int) { a["words"][1][0] = words[0][1]; }),
         "is damaged (word 1 overlaps the one before it, or comes before it)"},
        {"a word past the recording's end", edited([](json& a, const json& words, const json&, int pairs) {
             // Pairs are counted from 0, so in a recording of 1000 pairs the last is 999 and an
             // end of 1000 is the first that is too far. The last word is used because a longer
             // earlier one would overlap its neighbour instead.
             a["words"][words.size() - 1][1] = pairs;
         }),
         "is damaged (word " + std::to_string(json::parse(original)["analysis"]["words"].size() - 1) +
             " lies past the recording's end)"},
        {"a pause past the recording's end, which would splice audio wrapped round",
         edited([](json& a, const json&, const json&, int pairs) {
             // Both numbers are positive and in the right order, so each looks right on its own.
             // Only the recording's length shows that they are out of reach.
             a["pauses"][0] = {pairs + 10, pairs + 100};
         }),
         "is damaged (pause 0 lies past the recording's end)"},
        {"no edges where the other recording has them",
         edited([](json& a, const json&, const json&, int) { a["edges"] = json::array(); }),
         "is damaged (edges are not one for each word)"},
        {"an edge that cuts into its word", edited([](json& a, const json& words, const json&, int) {
             // An edge must enclose its word. For a word that starts at 100, this edge would start
             // at 101 and lose the word's first pair.
             a["edges"][0][0] = words[0][0].get<int>() + 1;
         }),
         "is damaged (edge 0 does not hold its word alone within the recording)"},
        {"texts without --recognise", edited([](json& a, const json& words, const json&, int) {
             // There is one text for each word, so the count is right and the only ground for
             // refusal is that the run did not ask for texts. The voicing row below works in the
             // same way.
             a["texts"] = std::vector<std::string>(words.size(), "word");
         }),
         "is damaged (texts are given without --recognise)"},
        {"voicing without --pitch f0", edited([](json& a, const json& words, const json&, int) {
             a["voiced"] = std::vector<bool>(words.size(), true);
         }),
         "is damaged (voiced are given without --pitch f0)"},
        {"warnings that would command the terminal",
         edited([](json& a, const json&, const json&, int) { a["warnings"] = "\x1b]0;owned\x07\n"; }),
         "is damaged (its warnings are not lines of text)"},
        {"room tone far past the end",
         edited([](json& a, const json&, const json&, int) { a["room_tone"][0] = 2000000000; }),
         "is damaged (its room tone lies outside the recording)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row may have left a folder here, or a link if the run did not replace it.
        // remove_all takes away either, and a link without touching its target, so the original is
        // written to a plain file.
        fs::remove_all(entry);
        write_bytes(entry, original);
        c.spoil(entry, dir);
        const auto r = run("again.wav", options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("yammo: warning: a.wav: its index entry " + entry_name + " " + c.warning),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("; analysed again\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.also), std::string::npos) << r.err;
        // The JSON library puts this text into the messages of its exceptions. Finding it would
        // mean that one escaped into the output instead of being told in the program's own words.
        EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << r.err;
        // Only a.wav's entry is spoiled, so b.wav has to be served from the index in each row. One
        // bad entry must not cost the others.
        EXPECT_NE(r.out.find("1 of 2 taken from the index"), std::string::npos) << r.out;
        EXPECT_TRUE(read_bytes(dir.file("fresh.wav")) == read_bytes(dir.file("again.wav")));
    }
}

TEST_F(Index, ALinkAtAnEntrysNameIsReplacedNeverWrittenThrough) {
    ASSERT_EQ(run("first.wav").status, 0);
    const std::string entry = entry_of("a.wav");
    write_bytes(dir.file("victim.txt"), "not yammo's");
    // The first target exists and would be overwritten by a write through the link; the second
    // does not and would be created by one. The checks below cover both outcomes.
    for (const std::string& target : {dir.file("victim.txt"), dir.file("made.txt")}) {
        SCOPED_TRACE(target);
        fs::remove(entry);
        fs::create_symlink(target, entry);
        const auto r = run("again.wav");
        ASSERT_EQ(r.status, 0) << r.err;
        // symlink_status looks at the entry itself. Asking about the path directly would follow
        // the link, and one to victim.txt would pass as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
        EXPECT_EQ(read_bytes(dir.file("victim.txt")), "not yammo's");
        EXPECT_FALSE(fs::exists(dir.file("made.txt")));
        EXPECT_FALSE(temporary_file_left(dir.file("idx")));
        const auto next = run("next.wav");
        // The replacement must also be a complete entry, so one more run has to be served by it.
        EXPECT_NE(next.out.find("2 of 2 taken from the index"), std::string::npos) << next.out;
    }
}

TEST_F(Index, AnIndexThatCannotBeWrittenIsToldOfBeforeTheWorkWhichStillMakesTheOutput) {
    ASSERT_EQ(run("fresh.wav").status, 0);
    write_bytes(dir.file("file"), "a file");
    struct {
        const char* index;
        std::string why;
    } const cases[] = {
        {"file", "file: is not a folder, so it cannot hold the index"},
        {"file/idx", "file/idx: cannot be made as the index's folder: "},
    };
    // Neither place depends on permissions: a file is no folder, and nothing can be made beneath a
    // file, whoever runs the test. The same reason is expected as a warning when there is an
    // output to make and as an error when there is not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto r = run("unindexed.wav", {}, c.index);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("yammo: warning: " + c.why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; no analysis is kept in it\n"), std::string::npos) << r.err;
        EXPECT_TRUE(read_bytes(dir.file("fresh.wav")) == read_bytes(dir.file("unindexed.wav")));
        EXPECT_EQ(read_bytes(dir.file("file")), "a file");
        // Keeping the analyses is all that --index-only does: there it is an error, before any work.
        const auto only = run_yammo(dir.path(), "", {"--index", c.index, "--index-only", "a.wav"});
        EXPECT_EQ(only.status, 1);
        EXPECT_NE(only.err.find("yammo: " + c.why), std::string::npos) << only.err;
        // Without the word "analysing" in the output, the error is known to have come before the
        // work and not after it.
        EXPECT_EQ(only.out.find("analysing"), std::string::npos) << only.out;
    }
    // An entry that cannot be written is only a warning where an output is made (see the table of
    // entries), but with --index-only it is the whole of the work.
    const std::string entry = entry_of("a.wav");
    fs::remove(entry);
    fs::create_directory(entry);
    const auto only = run_yammo(dir.path(), "", {"--index", "idx", "--index-only", "a.wav"});
    EXPECT_EQ(only.status, 1);
    EXPECT_NE(only.err.find(fs::path(entry).filename().string() + ": cannot write: Is a directory"),
              std::string::npos)
        << only.err;
    EXPECT_EQ(only.out.find("kept the analysis"), std::string::npos) << only.out;
}

// The names of every setting `settings` holds, nested ones as "outer.inner".
void collect_names(const json& settings, const std::string& prefix, std::set<std::string>& names) {
    for (const auto& [key, value] : settings.items()) {
        // Only settings without inner ones are recorded, so {"edges": {"pad_pairs": 0}} adds
        // "edges.pad_pairs" and not "edges". The prefix grows with each level, which keeps equal
        // names in different groups apart.
        if (value.is_object()) {
            collect_names(value, prefix + key + ".", names);
        } else {
            names.insert(prefix + key);
        }
    }
}

TEST(IndexKey, AnEntryIsNeverUsedOnceAnyAnalysisSettingDiffersFromThoseItWasMadeWith) {
    scratch_dir dir;
    const std::string name = dir.file("a.wav");
    write_wav(name, tone_recording());
    const run_request made_with; // a fixed threshold, nothing widened, nothing recognised
    const analysis_index index(dir.file("idx"));
    ASSERT_TRUE(index.keep(analyse_input(name, made_with), made_with, recording_state_of(name)));
    std::string why;
    // Shows that the entry is found under unchanged settings. Without this, each refusal below
    // could come from an entry that was never usable.
    ASSERT_TRUE(index.look_up(name, made_with, why)) << why;

    // One row for every setting the key is made of, each a change that a run could ask for.
    const struct {
        const char* setting;
        std::function<void(analysis_settings&)> change;
    } cases[] = {
        {"threshold.automatic", [](analysis_settings& s) { s.threshold.automatic = true; }},
        {"threshold.bound", [](analysis_settings& s) { s.threshold.bound = 900; }},
        {"min_word_ms", [](analysis_settings& s) { s.min_word_ms = 200; }},
        {"max_word_ms", [](analysis_settings& s) { s.max_word_ms = 400; }},
        {"pitch", [](analysis_settings& s) { s.pitch = pitch_measure::f0; }},
        {"edges.pad_pairs", [](analysis_settings& s) { s.edges.pad_pairs = 441; }},
        {"recognise", [](analysis_settings& s) { s.recognise = true; }},
        {"model_dir", [](analysis_settings& s) { s.model_dir = "/models/other"; }},
        {"min_confidence", [](analysis_settings& s) { s.min_confidence = 0.5; }},
        {"room_tone", [](analysis_settings& s) { s.room_tone = true; }},
    };
    std::set<std::string> in_table;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        in_table.insert(c.setting);
        // Each row starts from a copy of the original request, so a refusal can be put down to
        // that row's setting alone.
        run_request changed = made_with;
        c.change(changed);
        EXPECT_FALSE(index.look_up(name, changed, why));
        EXPECT_EQ(why, "it was indexed with other analysis options");
    }
    // A setting added later is in the key by construction; it must be in this table too. What --edges
    // set stays in the key as it was without it, so that an index made before it went still answers.
    const nlohmann::json key = settings_json(made_with);
    EXPECT_EQ(key["edges"]["follow_sibilants"], false);
    EXPECT_EQ(key["edges"]["noise_floor"], 0);
    in_table.insert({"edges.follow_sibilants", "edges.noise_floor"});
    std::set<std::string> in_key;
    collect_names(key, "", in_key);
    // min_confidence is missing from the key while it has no value, so a second key is made with
    // it set. Names found in both count once, since they go into a set.
    run_request given = made_with; // the settings written only when given
    given.min_confidence = 0.5;
    collect_names(settings_json(given), "", in_key);
    // Equality works both ways: a setting in the key without a row in the table fails here, and so
    // does a row whose name the key does not hold. Whoever adds an analysis setting has to add its
    // row.
    EXPECT_EQ(in_table, in_key);
}

TEST(IndexKey, WhatOnlyShapesTheOutputLeavesAnEntryInUse) {
    scratch_dir dir;
    const std::string name = dir.file("a.wav");
    write_wav(name, tone_recording());
    const run_request made_with;
    const analysis_index index(dir.file("idx"));
    ASSERT_TRUE(index.keep(analyse_input(name, made_with), made_with, recording_state_of(name)));
    const struct {
        const char* what;
        // The changes take the whole request, unlike those in the test above, which see only the
        // analysis settings.
        std::function<void(run_request&)> change;
    } cases[] = {
        {"the classes, which the corpus makes",
         [](run_request& r) {
             r.classes = {4, band_rule::quantile};
         }},
        {"the pauses drawn", [](run_request& r) { r.use_pauses = true; }},
        {"the threads", [](run_request& r) { r.jobs = 1; }},
        {"the render", [](run_request& r) { r.level = true; }},
        {"the output",
         [](run_request& r) {
             r.shape = {22050, 1};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_request changed = made_with;
        c.change(changed);
        std::string why;
        // The opposite of the test above: a setting that wrongly got into the key would cost a
        // needless new analysis, and `why` would then say what the index objected to.
        EXPECT_TRUE(index.look_up(name, changed, why)) << why;
    }
}

} // namespace
