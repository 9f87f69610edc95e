/*
 * Runs the yammo program as a child process on small corpora made in a scratch folder, and judges
 * it by its exit status, its messages and the files it leaves. The fixture makes three recordings
 * afresh for each of its tests, and the tests add folders, links or damaged files to them. Results
 * are checked by rebuilding the output from its sources, by comparing two runs byte for byte, or
 * by comparing a folder with the index that lists it. The tests need sox and ffmpeg on the path,
 * and POSIX signals and process calls.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "audio/WavFileForIO.h"
#include "support/recordings.h"
#include "support/report_page.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

using json = nlohmann::json;

// Three recordings that differ in every stretch: the tones as a WAV at 44100, quieter as a FLAC at
// 48000, and backwards as an MP3.
class Corpus : public testing::Test {
  protected:
    // The order matters: a.wav is the source of both other recordings, and backwards.wav is a step
    // on the way to c.mp3, removed so that it does not stay among the inputs. A failed assertion
    // here keeps the test body from running, so no test works on half a corpus.
    void SetUp() override {
        write_wav(dir.file("a.wav"), tone_recording());
        const std::string in = "cd '" + dir.path().string() + "' && ";
        ASSERT_EQ(std::system((in + "sox -q a.wav -r 48000 b.flac vol 0.7").c_str()), 0);
        ASSERT_EQ(std::system((in + "sox -q a.wav backwards.wav reverse && ffmpeg -v error -i backwards.wav "
                                    "-b:a 192k c.mp3 && rm backwards.wav")
                                  .c_str()),
                  0);
    }
    // GoogleTest builds a new fixture for every test, so each has a folder of its own and may
    // overwrite, link or delete in it freely.
    scratch_dir dir;
};

// Follows the JSON document's list of pieces through the output and compares every pair with the
// source it is said to come from. The second round adds pauses and padding, which change where
// stretches begin and end.
TEST_F(Corpus, ThePiecesOfThreeRecordingsRebuildTheOutputFromTheirSources) {
    const std::vector<std::vector<std::string>> option_sets = {{}, {"-p", "--pad", "30"}};
    for (const auto& options : option_sets) {
        SCOPED_TRACE(options.empty() ? "plain" : "pauses and padding");
        std::vector<std::string> args{"-s", "20", "--seed", "5", "--json", "run.json", "-o", "out.wav"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"a.wav", "b.flac", "c.mp3"});
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;

        const json doc = json::parse(read_bytes(dir.file("run.json")));
        ASSERT_EQ(doc["inputs"].size(), 3U);
        std::vector<sample> sources;
        for (const auto& input : doc["inputs"]) {
            sources.push_back(read_recording(dir.file(input["file"].get<std::string>())));
            EXPECT_EQ(input["pairs"].get<int>(), sources.back().getLength());
        }
        // The rate reported is that of the file itself, while the pairs above are counted as
        // read_recording returns them.
        EXPECT_EQ(doc["inputs"][1]["sample_rate"], 48000);
        int pairs_within = 0; // the grammar's counts take no pair across two recordings
        // Writing k + 1 < size keeps an empty list from wrapping the unsigned size round. Words
        // from sources 0, 0, 1, 1, 1 have four neighbouring pairs, of which three count, the step
        // from 0 to 1 being left out.
        for (std::size_t k = 0; k + 1 < doc["words"].size(); ++k) {
            pairs_within += doc["words"][k]["source"] == doc["words"][k + 1]["source"] ? 1 : 0;
        }
        // The sum over the whole table has to match, so a transition counted from one recording
        // into the next would show as a surplus.
        int counted = 0;
        for (const auto& row : doc["grammar"]["counts"]) {
            for (const auto& n : row) {
                counted += n.get<int>();
            }
        }
        EXPECT_EQ(counted, pairs_within);
        for (const char* list : {"words", "pauses"}) {
            for (const auto& record : doc[list]) {
                ASSERT_TRUE(record.contains("source")) << list;
            }
        }
        // Every piece: the first recording's first pair, which leads every piece, then its stretch.
        const sample output = read_recording(dir.file("out.wav"));
        std::set<int> drawn_from;
        // Where the next piece must begin in the output. Each piece is required to start exactly
        // here, so neither a gap nor an overlap between pieces can pass.
        std::int64_t at = 0;
        for (const auto& piece : doc["output"]["pieces"]) {
            const int source = piece["source"].get<int>();
            drawn_from.insert(source);
            const sample& from = sources[static_cast<std::size_t>(source)];
            ASSERT_EQ(piece["output_start"].get<std::int64_t>(), at);
            const int start = piece["input_start"].get<int>();
            const int length = piece["length"].get<int>();
            // input_end is the last pair taken, not one past it, and the leading pair comes on
            // top. From 100 to 104 that is five pairs and the lead, so 104 - 100 + 2 = 6.
            ASSERT_EQ(length, piece["input_end"].get<int>() - start + 2);
            for (int i = 0; i < length; ++i) {
                // At i = 0 the lead is read, at i = 1 the pair at start, hence the - 1. The
                // remainder lets a stretch run past the end and on from pair 0: in a recording of
                // 1000 pairs, start 995 and i = 8 give 1002, which is pair 2.
                const int k = i == 0 ? 0 : (start + i - 1) % from.getLength();
                const sample& s = i == 0 ? sources[0] : from;
                ASSERT_EQ(output.getLeft(static_cast<int>(at) + i), s.getLeft(k)) << "piece at " << at;
                ASSERT_EQ(output.getRight(static_cast<int>(at) + i), s.getRight(k)) << "piece at " << at;
            }
            at += length;
        }
        // The pieces must also fill the output to its end, so sound that no piece accounts for
        // fails here.
        EXPECT_EQ(at, output.getLength());
        EXPECT_EQ(doc["output"]["pairs"].get<std::int64_t>(), at);
        // With this seed every recording has to supply at least one piece; otherwise the
        // comparison above could pass without ever testing one of the three formats.
        EXPECT_EQ(drawn_from, (std::set<int>{0, 1, 2}));
    }
}

TEST_F(Corpus, AFolderOfOneRecordingGivesWhatTheRecordingAloneGives) {
    // The corpus draws from the stretches it gathers, the single run from the whole recording.
    std::filesystem::create_directory(dir.file("one"));
    // The folder must hold this recording and nothing else, since a second one would make the two
    // runs below differ by right.
    std::filesystem::copy_file(dir.file("b.flac"), dir.file("one/b.flac"));
    const std::vector<std::vector<std::string>> option_sets = {
        {"-s", "12"},
        {"-s", "12", "-p"},
        {"-s", "12", "-p", "--pad", "20", "--fade", "5"},
        {"-s", "12", "-p", "--level", "--room-tone", "--loudness", "-20"},
        {"-s", "4", "-p", "--exact"},
        {"-s", "12", "-p", "-t", "auto", "--edges", "--order", "2", "--weighted"},
        // Cut at the FLAC's own 48000, its stretches converted each alone, or, for the room tone, all of it.
        {"-s", "12", "-p", "-t", "1500"},
        {"-s", "12", "-p", "-t", "1500", "--room-tone", "--pad", "20"},
    };
    // Each option set runs twice with the same seed, once on the file and once on the folder, and
    // the two outputs must agree in every byte.
    for (const auto& options : option_sets) {
        std::string named;
        for (const std::string& o : options) {
            named += o + " ";
        }
        SCOPED_TRACE(named);
        for (const char* input : {"b.flac", "one"}) {
            // The output is named after the input, giving b.flac.out.wav and one.out.wav, so that
            // the second run does not overwrite the first.
            std::vector<std::string> args{"--seed", "9", "-q", "-o", std::string(input) + ".out.wav"};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(input);
            const auto r = run_yammo(dir.path(), "", args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        // Compared inside EXPECT_TRUE so that a difference does not print two whole WAV files into
        // the test log.
        EXPECT_TRUE(read_bytes(dir.file("one.out.wav")) == read_bytes(dir.file("b.flac.out.wav")));
    }
}

// What a run warns of and refuses after the analysis is said of a corpus as of the recording alone, in
// the same words; of several recordings, of "the recordings".
TEST_F(Corpus, ACorpusWarnsAndRefusesInTheWordsOfTheRecordingAlone) {
    // Bursts of a square wave too high for a voice, with gaps too short to part them: one long word
    // without a voiced frame, and no pause.
    sample high;
    // i / 22050 changes every half second at 44100, so six bursts alternate with six silences over
    // 6 seconds. Within a burst the sign turns every 15 pairs, a period of 30, which is 44100 / 30
    // = 1470 Hz.
    for (int i = 0; i < 6 * 44100; ++i) {
        const int v = (i / 22050) % 2 == 0 ? ((i / 15) % 2 ? 8000 : -8000) : 0;
        high.add_pair(v, v);
    }
    // One recording goes into each folder, so that the folder is the corpus of that recording
    // alone. high2.wav stays outside, or the folder "one" would hold two.
    for (const char* folder : {"one", "long"}) {
        std::filesystem::create_directory(dir.file(folder));
    }
    write_wav(dir.file("one/high.wav"), high);
    std::filesystem::copy_file(dir.file("a.wav"), dir.file("long/a.wav"));
    write_wav(dir.file("high2.wav"), high);
    // The ending shared by the warnings of runs with a fixed threshold. The case with -t auto is
    // given different advice and spells it out.
    const std::string fixed_advice =
        "; try yammo --threshold auto, which adapts to the recording's level and noise\n";
    // The input must be the last argument of every case, because the loop replaces that one to
    // turn the single run into the corpus run.
    struct {
        std::vector<std::string> args;
        std::vector<std::string> says; // of the recording alone, and so of the corpus of it
    } const cases[] = {
        {{"-s", "1", "-t", "1500", "--pitch", "f0", "one/high.wav"},
         {"yammo: warning: one/high.wav: only 0 pauses found, and -p needs more than 10" + fixed_advice,
          "yammo: warning: one/high.wav: no word has a voiced frame, so every word is A; try --pitch zc\n"}},
        {{"-s", "1", "-t", "1500", "-p", "one/high.wav"},
         {"yammo: warning: one/high.wav: pauses not used: only 0 found, and more than 10 are needed" +
          fixed_advice}},
        {{"-s", "1", "-t", "auto", "one/high.wav"},
         {"yammo: warning: one/high.wav: only 4 pauses found, and -p needs more than 10; try a fixed "
          "--threshold 89 (its loudest value is 8000 and its noise floor 0)\n"}},
        {{"-p", "-s", "24347", "--seed", "3", "-t", "1500", "long/a.wav"},
         {"yammo: out.wav: too much audio for one WAV file: ", "; with the same seed, -s "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args{"-q", "-o", "out.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());

        const auto alone = run_yammo(dir.path(), "", args);
        for (const std::string& text : c.says) {
            EXPECT_NE(alone.err.find(text), std::string::npos) << alone.err;
        }
        // Turns one/high.wav into its folder, one. The messages must still name one/high.wav,
        // since the whole of standard error is compared with that of the single run.
        args.back() = std::filesystem::path(args.back()).parent_path().string();
        const auto pooled = run_yammo(dir.path(), "", args);
        EXPECT_EQ(pooled.status, alone.status);
        EXPECT_EQ(pooled.err, alone.err);
    }
    // Two recordings now, one by way of its folder and one directly, so the warnings can no longer
    // name a single file.
    const auto both =
        run_yammo(dir.path(), "",
                  {"-q", "-s", "1", "-t", "1500", "--pitch", "f0", "-o", "out.wav", "one", "high2.wav"});
    EXPECT_EQ(both.status, 0) << both.err;
    for (const std::string& text :
         {"yammo: warning: the recordings: only 0 pauses found, and -p needs more than 10" + fixed_advice,
          std::string("yammo: warning: the recordings: no word has a voiced frame, so every word is A; try "
                      "--pitch zc\n")}) {
        EXPECT_NE(both.err.find(text), std::string::npos) << both.err;
    }
}

// Four inputs on three jobs leave more recordings than can be analysed at once. a.wav is given
// twice, so a repeated input has to be accepted and to come out the same in both runs.
TEST_F(Corpus, AnalysedAtOnceOrOneAfterAnotherTheRecordingsGiveTheSameOutput) {
    for (const char* jobs : {"1", "3"}) {
        const auto r = run_yammo(dir.path(), "",
                                 {"-s", "10", "-p", "--seed", "8", "--jobs", jobs, "--json",
                                  std::string("run-") + jobs + ".json", "-o",
                                  std::string("out-") + jobs + ".wav", "a.wav", "b.flac", "c.mp3", "a.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The audio is compared whole, but of the JSON documents only the words, as the two runs are
    // given different file names.
    EXPECT_TRUE(read_bytes(dir.file("out-1.wav")) == read_bytes(dir.file("out-3.wav")));
    EXPECT_EQ(json::parse(read_bytes(dir.file("run-1.json")))["words"],
              json::parse(read_bytes(dir.file("run-3.json")))["words"]);
}

TEST_F(Corpus, AFolderIsTakenInNameOrderAndSaysSo) {
    std::filesystem::create_directory(dir.file("show"));
    // Copied in the reverse of name order, so that a listing in order of creation would not pass
    // by chance.
    for (const char* name : {"b.flac", "a.wav"}) {
        std::filesystem::copy_file(dir.file(name), dir.file(std::string("show/") + name));
    }
    // A file that is no recording must be passed over silently: the count stays at 2 and the
    // status at 0.
    write_bytes(dir.file("show/notes.txt"), "not a recording");
    const auto r = run_yammo(dir.path(), "", {"-s", "5", "--seed", "1", "--json", "run.json", "show/"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("show/: 2 recordings, taken in name order"), std::string::npos) << r.out;
    const json doc = json::parse(read_bytes(dir.file("run.json")));
    ASSERT_EQ(doc["inputs"].size(), 2U);
    EXPECT_EQ(doc["inputs"][0]["file"], "show/a.wav");
    EXPECT_EQ(doc["inputs"][1]["file"], "show/b.flac");
    // With no -o the output takes the folder's name without its trailing slash and lies beside the
    // folder, not in it.
    EXPECT_TRUE(std::filesystem::exists(dir.file("show_out.wav")));
}

TEST_F(Corpus, LabelsAreOneTrackPerRecordingAndTheOutputsNameTheirSource) {
    const auto r = run_yammo(
        dir.path(), "",
        {"-s", "8", "--seed", "2", "--labels", "in.txt", "--output-labels", "out.txt", "a.wav", "b.flac"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With several recordings the name given to --labels is only a pattern: in.txt becomes
    // in-0.txt and in-1.txt, and no file of the plain name may appear.
    EXPECT_FALSE(std::filesystem::exists(dir.file("in.txt")));
    EXPECT_NE(r.out.find("wrote the label tracks in-0.txt to in-1.txt, one per recording\n"),
              std::string::npos)
        << r.out;
    for (const char* track : {"in-0.txt", "in-1.txt"}) {
        EXPECT_NE(read_bytes(dir.file(track)).find("Hz"), std::string::npos) << track;
    }
    const std::string pieces = read_bytes(dir.file("out.txt"));
    // Either source will do, since the seed decides which recordings a short output draws on.
    EXPECT_TRUE(pieces.find(" from a.wav ") != std::string::npos ||
                pieces.find(" from b.flac ") != std::string::npos)
        << pieces;
}

TEST_F(Corpus, TheReportHasALanePerRecordingAndPlaysEachStretchFromItsOwn) {
    const auto r =
        run_yammo(dir.path(), "", {"-s", "8", "--seed", "2", "--report", "page.html", "a.wav", "c.mp3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = read_bytes(dir.file("page.html"));
    EXPECT_NE(page.find("<title>yammo: 2 recordings</title>"), std::string::npos);
    EXPECT_NE(page.find("<h2>The recordings, each with its words by class and its pauses</h2>"),
              std::string::npos);
    for (const char* lane :
         {"<div class=\"lane\" data-src=\"a.wav\">\n<h3>0: a.wav</h3>",
          "<div class=\"lane\" data-src=\"c.mp3\">\n<h3>1: c.mp3</h3>", "id=\"waveform-1\""}) {
        EXPECT_NE(page.find(lane), std::string::npos) << lane;
    }
    const auto lanes = report_lanes(page);
    // Stops the test here if a lane is missing, as the next line reads the third without a check
    // of its own.
    ASSERT_EQ(lanes.size(), 3U); // the two recordings and the output
    const auto& pieces = lanes[2]["pieces"];
    // With no pieces the loop below would pass without checking anything.
    ASSERT_FALSE(pieces.empty());
    for (const auto& piece : pieces) { // each plays its source from its own recording
        EXPECT_TRUE(piece["source"]["href"] == "a.wav" || piece["source"]["href"] == "c.mp3") << piece;
    }
}

TEST_F(Corpus, TheCutsOfEveryRecordingShareOneFolderNamedByTheirRecording) {
    // With -s 0 the run writes its cuts but no output, which the last check of this test confirms
    // by the absence of a_out.wav.
    const auto r = run_yammo(dir.path(), "", {"--split", "cuts", "-s", "0", "a.wav", "b.flac"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> prefixes;
    std::size_t files = 0;
    for (const auto& cut : std::filesystem::directory_iterator(dir.file("cuts"))) {
        const std::string name = cut.path().filename().string();
        if (name != "index.csv") {
            // Two characters are enough while there are fewer than ten recordings: the number is
            // one digit and the hyphen follows it.
            prefixes.insert(name.substr(0, 2));
            ++files;
        }
    }
    EXPECT_EQ(prefixes, (std::set<std::string>{"0-", "1-"}));
    const std::string index = read_bytes(dir.file("cuts/index.csv"));
    // One line for each cut and one for the header, each ended by a newline: 30 cuts would make 31
    // lines.
    EXPECT_EQ(static_cast<std::size_t>(std::count(index.begin(), index.end(), '\n')), files + 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a_out.wav")));
}

// The names of the cuts an index.csv lists, and of the cuts in its folder.
std::vector<std::string> listed_cuts(const std::string& folder) {
    std::vector<std::string> listed;
    std::istringstream index(read_bytes(folder + "/index.csv"));
    std::string line;
    // Reads the header and drops it, so that its first column is not taken for a cut.
    std::getline(index, line);
    while (std::getline(index, line)) {
        // The name is all that comes before the first comma. On a line without one, find gives
        // npos and the whole line is kept.
        listed.push_back(line.substr(0, line.find(',')));
    }
    // Sorted to be comparable with cuts_in. The list stays a vector, not a set, so a cut listed
    // twice makes the comparison fail.
    std::sort(listed.begin(), listed.end());
    return listed;
}

// Takes in whatever lies in the folder except index.csv. A leftover pending index or stray file
// therefore counts as a cut and breaks the match with listed_cuts.
std::vector<std::string> cuts_in(const std::string& folder) {
    std::vector<std::string> cuts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "index.csv") {
            cuts.push_back(name);
        }
    }
    // directory_iterator gives entries in no specified order, so without sorting the comparisons
    // would depend on the file system.
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// Whatever a corpus run would write over a recording, or write twice, or cut over its own inputs, is
// refused before any work, in one line naming the file, and every file keeps its bytes.
TEST_F(Corpus, AnyFileTheRunWouldTakeFromAnotherIsRefusedBeforeAnyWork) {
    namespace fs = std::filesystem;
    // An earlier split of the corpus, whose cuts a later one could take as its recordings.
    ASSERT_EQ(run_yammo(dir.path(), "", {"-q", "-s", "0", "--split", "cuts", "a.wav", "b.flac"}).status, 0);
    const std::vector<std::string> cuts = cuts_in(dir.file("cuts"));
    // Fatal, because front, back and cuts[1] below need the list to be filled.
    ASSERT_GT(cuts.size(), 20U);
    const std::string first_cut = "cuts/" + cuts.front();
    const std::string later_cut = "cuts/" + cuts.back();
    // The last name in order must be a cut of the second recording, so that the rows below cover
    // cuts of both.
    ASSERT_TRUE(later_cut.starts_with("cuts/1-")) << later_cut;
    // Recording 1 of every run below is t-1.flac, which is also u-1.flac (a symbolic link) and h-1.flac
    // (a hard link): -o t-1.flac, say, or --labels u.flac, whose track 1 is u-1.flac.
    fs::copy_file(dir.file("b.flac"), dir.file("t-1.flac"));
    // The target is relative and resolved from the link's own folder, so it names the t-1.flac
    // beside it.
    fs::create_symlink("t-1.flac", dir.file("u-1.flac"));
    fs::create_hard_link(dir.file("t-1.flac"), dir.file("h-1.flac"));
    fs::create_directory(dir.file("show"));
    fs::copy_file(dir.file("a.wav"), dir.file("show/a.wav"));
    fs::create_symlink("cuts/" + cuts[1], dir.file("cut-link.wav"));
    fs::create_directory(dir.file("index"));
    // A recording under a name of sixteen hexadecimal digits and .json, inside the folder given to
    // --index. The last two rows expect names of this form in that folder to be refused, once as
    // an input and once as the target of --json.
    fs::copy_file(dir.file("a.wav"), dir.file("index/0123456789abcdef.json"));

    struct row {
        std::vector<std::string> args;
        std::string named; // the file the message names
    };
    std::vector<row> rows;
    const std::vector<std::string> corpus{"a.wav", "t-1.flac", "c.mp3"};
    // Five rows for each way, 15 in all: four options that name the file outright, and --labels,
    // which reaches it by numbering, as t.flac gives t-1.flac for recording 1.
    for (const char* way : {"t", "u", "h"}) { // directly, through a symbolic link, through a hard link
        const std::string name = std::string(way) + "-1.flac";
        for (const char* option : {"-o", "--json", "--output-labels", "--report"}) {
            rows.push_back({{option, name}, name});
        }
        rows.push_back({{"--labels", std::string(way) + ".flac"}, name});
    }
    // The inputs follow the option in this order so that t-1.flac is recording 1, counted from 0.
    // In another place the numbered label track would no longer fall on it.
    for (row& r : rows) {
        r.args.insert(r.args.end(), corpus.begin(), corpus.end());
    }
    const std::vector<row> more = {
        {{"--report", "show/a.wav", "show"}, "show/a.wav"}, // the folder form
        {{"--report", "page.html", "--labels", "l.txt", "--json", "l-1.txt", "a.wav", "b.flac"}, "l-1.txt"},
        {{"--labels", "l.txt", "--output-labels", "l-0.txt", "a.wav", "b.flac"}, "l-0.txt"},
        {{"-o", "l-1.wav", "--labels", "l.wav", "a.wav", "b.flac"}, "l-1.wav"},
        {{"--split", "cuts", "b.flac", first_cut}, first_cut},          // its own input
        {{"--split", "cuts", "cuts"}, first_cut},                       // a folder of its cuts
        {{"--split", "cuts", "a.wav", "cut-link.wav"}, "cut-link.wav"}, // through a link
        {{"--split", "cuts", later_cut, "a.wav"}, later_cut},
        {{"--index", "index", "index/0123456789abcdef.json", "b.flac"}, "index/0123456789abcdef.json"},
        {{"--index", "index", "--json", "index/fedcba9876543210.json", "b.flac"},
         "index/fedcba9876543210.json"},
    };
    rows.insert(rows.end(), more.begin(), more.end());

    for (const row& r : rows) {
        std::string named;
        for (const std::string& a : r.args) {
            named += a + " ";
        }
        SCOPED_TRACE(named);
        // Taken anew for each row. As a refused run changes nothing, every row also starts from
        // the same files.
        const auto before = tree_of(dir.path());
        std::vector<std::string> args{"-s", "2", "--seed", "1"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const auto result = run_yammo(dir.path(), "", args);
        EXPECT_EQ(result.status, 1);
        // The message must begin with the path as it was given on the command line: u-1.flac is
        // named as such, not as the t-1.flac it leads to.
        EXPECT_TRUE(result.err.starts_with("yammo: " + r.named + ": ")) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Status and files alone would not show a refusal that came late; the absence of this word
        // in the output does.
        EXPECT_EQ(result.out.find("analysing"), std::string::npos) << "refused before the analysis";
        EXPECT_TRUE(tree_of(dir.path()) == before) << "every file keeps its bytes";
    }
}

// A split of a corpus into the folder of an earlier one, with or without its prefixes, replaces it.
TEST_F(Corpus, ASplitRepeatedOverACorpusSplitReplacesItAndListsExactlyItsCuts) {
    // The same split twice, then one with other cuts and a third recording, then a single
    // recording, whose cuts bear no recording number. All four go into the one folder, each over
    // what the last left.
    const std::vector<std::vector<std::string>> runs = {
        {"a.wav", "b.flac"}, {"a.wav", "b.flac"}, {"--pad", "30", "a.wav", "b.flac", "c.mp3"}, {"c.mp3"}};
    for (const auto& inputs : runs) {
        std::vector<std::string> args{"-q", "-s", "0", "--split", "cuts"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Equality in both directions: no earlier cut may stay behind unlisted, and none may be
        // listed that is not there.
        EXPECT_EQ(cuts_in(dir.file("cuts")), listed_cuts(dir.file("cuts")));
    }
    // The first name is enough to show a leftover of recording 0: a hyphen sorts before a digit,
    // so any name beginning 0- would come ahead of 0001-.
    EXPECT_TRUE(cuts_in(dir.file("cuts")).front().starts_with("0001-")) << "the single run's cuts alone";
}

// Stopped at any moment of writing its cuts, a split leaves a folder the next one takes: SIGINT and
// SIGTERM with an index of exactly the cuts there, SIGKILL with what the next split recognises.
TEST_F(Corpus, AnInterruptedSplitLeavesAFolderTheNextSplitTakes) {
    namespace fs = std::filesystem;
    const std::string in = "cd '" + dir.path().string() + "' && ";
    // Ten copies of a.wav, then four of those, make 40 in a row: enough cuts that the run can be
    // caught while it is still writing them.
    ASSERT_EQ(std::system((in + "sox a.wav a.wav a.wav a.wav a.wav a.wav a.wav a.wav a.wav a.wav ten.wav && "
                                "sox ten.wav ten.wav ten.wav ten.wav long.wav")
                              .c_str()),
              0);
    ASSERT_EQ(run_yammo(dir.path(), "", {"-q", "-s", "0", "--split", "first", "long.wav", "a.wav"}).status,
              0);
    // How many names the earlier split left, from which the loop below reckons how far the pending
    // index must have grown.
    const std::size_t earlier = cuts_in(dir.file("first")).size();
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        // Every signal is tried on a fresh copy of the same earlier split, so that what one
        // interruption left cannot affect the next.
        fs::remove_all(dir.file("cuts"));
        fs::copy(dir.file("first"), dir.file("cuts"));
        // Widened, the words start elsewhere: most new cuts take new names beside the earlier ones.
        const pid_t pid =
            start_yammo(dir.path(), {"-q", "-s", "0", "--pad", "40", "--split", "cuts", "long.wav", "a.wav"});
        const std::string pending = dir.file("cuts/.index.csv.pending");
        // A limit for the wait, so that a run that never gets far enough cannot hang the test; it
        // is then sent the signal wherever it stands.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        bool ended = false; // before it could be stopped: the folder is whole all the same
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            const auto size = fs::file_size(pending, ec);
            // The error must be tested first: for a file not yet there file_size gives the largest
            // value of its type, which would pass for a long index. With 1000 earlier cuts the
            // size to exceed is 23000 + 3800 = 26800 bytes.
            if (!ec &&
                size > 23 * earlier + 19 * 200) { // past the earlier names, a couple of hundred new ones
                break;
            }
            // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended,
            // so this looks without blocking.
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            ::usleep(1000);
        }
        // A child that ended by itself has already been reaped above. Its pid may since belong to
        // another process, so it must be neither signalled nor waited for again.
        if (!ended) {
            ::kill(pid, signal);
            ::waitpid(pid, &status, 0);
        }
        // SIGINT and SIGTERM can be caught, so the run must exit by itself, with status 0 or 1,
        // and put its index in order. SIGKILL cannot, so for it the index is checked only after
        // the next split.
        if (signal != SIGKILL) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
            EXPECT_EQ(cuts_in(dir.file("cuts")), listed_cuts(dir.file("cuts")));
            EXPECT_FALSE(fs::exists(pending));
        }
        EXPECT_FALSE(temporary_file_left(dir.file("cuts")));
        // A single recording without padding, so its cuts differ from those lying there; the
        // folder must end up with exactly the new ones.
        const auto next = run_yammo(dir.path(), "", {"-q", "-s", "0", "--split", "cuts", "a.wav"});
        ASSERT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(cuts_in(dir.file("cuts")), listed_cuts(dir.file("cuts")));
    }
}

// No a.wav or b.wav is ever made here, so these runs must be refused on the command line alone.
// Such misuse gives status 2, while the folder without recordings, found only by looking into it,
// gives 1.
TEST(CorpusOptions, WhatWorksOnOneRecordingAloneIsRefused) {
    scratch_dir dir;
    struct {
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {{"--endless", "a.wav", "b.wav"}, "--endless works on one recording"},
        {{"--index-only", "a.wav"}, "--index-only analyses into an index: add --index DIR"},
        {{"a.wav", "-"}, "standard input is one recording alone"},
    };
    for (const auto& c : cases) {
        const auto r = run_yammo(dir.path(), "", c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    std::filesystem::create_directory(dir.file("empty"));
    const auto r = run_yammo(dir.path(), "", {"empty"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("empty: is a folder with no recording in it"), std::string::npos) << r.err;
}

// Recordings that cannot be read among good ones: with --keep-going each is named once and skipped, the
// count comes last, the status is 3 and the output is the good ones' alone; without it the first ends the
// run with nothing written, and with none left --keep-going fails too.
TEST_F(Corpus, KeepGoingSkipsWhatCannotBeReadAndSaysSo) {
    // Its extension makes it count as a recording until it is read, unlike the notes.txt of an
    // earlier test: the folder below is said to hold 3 recordings, one of them skipped.
    write_bytes(dir.file("text.mp3"), "hello\n");
    std::filesystem::create_directory(dir.file("show"));
    for (const char* name : {"a.wav", "b.flac", "text.mp3"}) {
        std::filesystem::copy_file(dir.file(name), dir.file(std::string("show/") + name));
    }
    // Ends with -o, so the first string handed to run is the name of the output file.
    const std::vector<std::string> same{"-s", "5", "-p", "--seed", "4", "-o"};
    const auto run = [&](const std::vector<std::string>& more) {
        std::vector<std::string> args = same;
        args.insert(args.end(), more.begin(), more.end());
        return run_yammo(dir.path(), "", args);
    };
    // What the good recordings alone give. Runs that skip the others must match it byte for byte,
    // so a skipped recording may not affect the draw either.
    ASSERT_EQ(run({"good.wav", "a.wav", "b.flac"}).status, 0);
    // Begins with the file's name, so that a case can put "show/" before it for the same file in
    // the folder.
    const std::string not_a_recording =
        "text.mp3: not a recording yammo can read (WAV, FLAC, MP3, Ogg, Opus, AIFF, CAF, W64 and RF64 are); "
        "convert it to WAV or FLAC first, for example with ffmpeg -i or sox";
    const struct {
        std::vector<std::string> args; // after -o
        int status;
        std::vector<std::string> lines; // on standard error, among others; the last of them last
        bool made;                      // the output, and the same as good.wav
    } cases[] = {
        {{"out.wav", "--keep-going", "a.wav", "text.mp3", "b.flac", "missing.flac"},
         3,
         {"yammo: warning: " + not_a_recording + "; skipped",
          "yammo: warning: missing.flac: cannot open: No such file or directory; skipped",
          "yammo: warning: 2 of 4 recordings skipped"},
         true},
        {{"out.wav", "--keep-going", "show"},
         3,
         {"yammo: warning: show/" + not_a_recording + "; skipped",
          "yammo: warning: 1 of 3 recordings skipped"},
         true},
        {{"out.wav", "a.wav", "text.mp3", "b.flac", "missing.flac"}, 1, {"yammo: " + not_a_recording}, false},
        {{"out.wav", "--keep-going", "text.mp3", "missing.flac"},
         1,
         {"yammo: warning: " + not_a_recording + "; skipped",
          "yammo: warning: missing.flac: cannot open: No such file or directory; skipped",
          "yammo: no recording is left to work on: all 2 were skipped"},
         false},
    };
    // Counts the lines that name a skipped file. The closing count ends in "recordings skipped"
    // without the semicolon, so it is not taken for one: the first case gives 2, not 3.
    const auto skips = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.ends_with("; skipped"); });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::vector<std::string> lines;
        std::istringstream err(r.err);
        for (std::string line; std::getline(err, line);) {
            lines.push_back(line);
        }
        for (const std::string& line : c.lines) {
            // Exactly one, so a recording reported twice fails as surely as one not reported.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line << "\n" << r.err;
        }
        EXPECT_EQ(skips(lines), skips(c.lines)) << r.err; // and none other skipped
        // The emptiness test comes first because back() on an empty vector is undefined.
        EXPECT_TRUE(!lines.empty() && lines.back() == c.lines.back()) << r.err;
        EXPECT_EQ(std::filesystem::exists(dir.file("out.wav")), c.made);
        if (c.made) {
            EXPECT_TRUE(read_bytes(dir.file("out.wav")) == read_bytes(dir.file("good.wav")));
        }
        // Otherwise the output of one case would still be there when a later one checks that none
        // was made. Where there is none, remove just returns false.
        std::filesystem::remove(dir.file("out.wav"));
    }
    // Filling an index, what was kept is counted as such.
    const auto indexed =
        run_yammo(dir.path(), "", {"--keep-going", "--index", "idx", "--index-only", "a.wav", "text.mp3"});
    // Status 3 marks skipped recordings here as well, though no audio is made, and the message
    // counts only the one analysis kept out of two inputs.
    EXPECT_EQ(indexed.status, 3) << indexed.err;
    EXPECT_NE(indexed.out.find("kept the analysis of 1 in idx\n"), std::string::npos) << indexed.out;
}

} // namespace
