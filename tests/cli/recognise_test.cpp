/*
 * Runs speech recognition on synthetic speech and checks what becomes of the recognised words in
 * the JSON, the label tracks, the cut files' names and the transcript. The fixture speaks a known
 * text into talk.wav, and skips its tests where the speech model or the synthesiser is missing.
 * Most tests take the JSON word list as the record of what was heard and hold the other outputs to
 * it, not to the spoken text, so recognition errors do not matter. The last tests cover silence, a
 * missing model and a broken one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "analysis/recogniser.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/spoken_truth.h"

using namespace yammo;

namespace {

class Recognise : public testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running. The model folder is checked first because
    // it is cheap, and no speech need be made without it.
    void SetUp() override {
        if (!std::filesystem::is_directory(default_model_dir)) {
            GTEST_SKIP() << "pocketsphinx-en-us is needed";
        }
        const spoken_text talk = speak(truth_texts()[0], truth_voices()[2]);
        // No words from speak is taken to mean that the synthesiser is not installed.
        if (talk.words.empty()) {
            GTEST_SKIP() << "espeak-ng is needed";
        }
        write_wav(dir.file("talk.wav"), talk.pairs);
    }
    // gtest builds a new fixture for each test, so each has its own folder and files named alike
    // do not meet.
    scratch_dir dir;
};

// What was heard is on every record that shows a word: the JSON's words and pieces, both label tracks
// and the cuts' names.
TEST_F(Recognise, EveryRecordOfAWordCarriesItsText) {
    const auto r = run_yammo(dir.path(), "",
                             {"--recognise", "-s", "5", "--seed", "4", "--json", "run.json", "--labels",
                              "in.txt", "--output-labels", "out.txt", "--split", "cuts", "talk.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(std::ifstream(dir.file("run.json")));
    ASSERT_FALSE(doc["words"].empty());
    // Kept in word order, so that texts[k] belongs to doc["words"][k]; the first label and the
    // number of cuts are checked against it.
    std::vector<std::string> texts;
    for (const auto& w : doc["words"]) {
        ASSERT_TRUE(w["text"].is_string());
        EXPECT_FALSE(w["text"].get<std::string>().empty());
        texts.push_back(w["text"]);
    }
    for (const auto& p : doc["output"]["pieces"]) {
        // The key is required on pieces of any kind, but only a word's text must be among those
        // heard.
        ASSERT_TRUE(p.contains("text"));
        if (p["kind"] == "word") {
            EXPECT_NE(std::find(texts.begin(), texts.end(), p["text"]), texts.end()) << p;
        }
    }
    std::ifstream labels(dir.file("in.txt"));
    std::string line;
    std::getline(labels, line);
    // A label line ends in a tab and its name, and the name is the class and the text: a word
    // "hello" of class B reads "B hello".
    const std::string first = doc["words"][0]["class"].get<std::string>() + " " + texts[0];
    EXPECT_NE(line.find("\t" + first), std::string::npos) << line;
    std::ifstream out_labels(dir.file("out.txt"));
    std::getline(out_labels, line);
    // An output label also says where the piece was taken from, after the word " from ".
    EXPECT_TRUE(std::regex_search(line, std::regex("\t[A-F] [a-z']+ from "))) << line;
    int named = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir.file("cuts"))) {
        const std::string name = f.path().filename().string();
        // A cut is named by four digits, its class and its text, such as 0001-B-hello.wav. The
        // text in a name has no apostrophe, though a label may. Files named otherwise are not
        // counted.
        named += std::regex_match(name, std::regex("[0-9]{4}-[A-F]-[a-z0-9-]+\\.wav")) ? 1 : 0;
    }
    EXPECT_EQ(named, static_cast<int>(texts.size()));
}

// --min-confidence leaves out the words the decoder was unsure of, and says how many it kept: a synthetic
// voice gives it some of each.
TEST_F(Recognise, AnUnsureWordIsLeftOutAtTheLeastConfidenceAsked) {
    const auto r = run_yammo(dir.path(), "",
                             {"--recognise", "-t", "auto", "--min-confidence", "0.6", "-s", "5", "--seed",
                              "4", "--json", "run.json", "talk.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The match refers into r.out instead of copying it, so r must live for as long as m is used.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m,
                                  std::regex("kept ([0-9]+) of ([0-9]+) words, those heard with a "
                                             "confidence of at least 0.6\n")))
        << r.out;
    const int kept = std::stoi(m[1]);
    EXPECT_GT(kept, 0);
    // Both bounds are strict: some words must be kept and some dropped, or the filter would not
    // have been seen at work.
    EXPECT_LT(kept, std::stoi(m[2]));
    const auto doc = nlohmann::json::parse(std::ifstream(dir.file("run.json")));
    EXPECT_EQ(doc["settings"]["min_confidence"], 0.6);
    // The words left out are gone from the JSON as well, not merely marked.
    ASSERT_EQ(doc["words"].size(), static_cast<std::size_t>(kept));
    for (const auto& w : doc["words"]) {
        EXPECT_GE(w["confidence"].get<double>(), 0.6) << w;
    }
}

// In a corpus every piece's label says what its word says, whichever recording it is from, and however
// widely it was cut.
TEST_F(Recognise, ACorpusLabelsEveryPieceWithItsWordsText) {
    // A second text in another voice, so that the corpus has two sources, numbered 0 and 1 in the
    // order of the arguments.
    write_wav(dir.file("other.wav"), speak(truth_texts()[1], truth_voices()[0]).pairs);
    const auto r = run_yammo(dir.path(), "",
                             {"--recognise", "--pad", "30", "-s", "8", "--seed", "2", "-o", "out.wav",
                              "--json", "run.json", "--output-labels", "out.txt", "talk.wav", "other.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(std::ifstream(dir.file("run.json")));
    std::ifstream labels(dir.file("out.txt"));
    std::set<int> sources;
    for (const auto& p : doc["output"]["pieces"]) {
        std::string line;
        // Labels and pieces run in step, one line a piece. The line is read before the kind is
        // looked at, because pieces that are no words have lines too; reading only for words would
        // pair them with the wrong labels.
        ASSERT_TRUE(std::getline(labels, line));
        if (p["kind"] == "word") {
            EXPECT_FALSE(p["text"].get<std::string>().empty()) << p;
            const std::string said =
                p["class"].get<std::string>() + " " + p["text"].get<std::string>() + " from ";
            EXPECT_NE(line.find("\t" + said), std::string::npos) << line;
            sources.insert(p["source"].get<int>());
        }
    }
    // Both recordings must have given words to the output, or the check would say nothing about a
    // corpus.
    EXPECT_EQ(sources, (std::set<int>{0, 1}));
}

// Sentences of the recording's own word order: every three words in a row of the output were said in that
// row, and the transcript says what each sentence says.
TEST_F(Recognise, TheWordGrammarSpeaksOnlyRunsOfWordsTheRecordingSaid) {
    const auto r = run_yammo(dir.path(), "",
                             {"--recognise", "--grammar", "words", "--order", "2", "-s", "20", "--seed", "3",
                              "--json", "run.json", "talk.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(std::ifstream(dir.file("run.json")));
    std::vector<std::string> heard;
    for (const auto& w : doc["words"]) {
        heard.push_back(w["text"]);
    }
    // Finds the run as neighbours, in order: after "a b c d", the run "b c" is found and "a c" is
    // not.
    const auto said_in_a_row = [&heard](const std::vector<std::string>& run) {
        return std::search(heard.begin(), heard.end(), run.begin(), run.end()) != heard.end();
    };
    std::vector<std::vector<std::string>> sentences;
    // Counts on across sentences, since the pieces form one list: sentences "AB" and "C" take
    // pieces 0 and 1, then 2. Setting it back for each sentence would read the first pieces again.
    std::size_t piece = 0;
    for (const auto& classes : doc["sentences"]) { // without -p, one piece a word
        sentences.emplace_back();
        for (std::size_t k = 0; k < classes.get<std::string>().size(); ++k) {
            sentences.back().push_back(doc["output"]["pieces"].at(piece++)["text"]);
        }
    }
    EXPECT_GE(sentences.size(), 2U);
    int triples = 0;
    for (const auto& s : sentences) {
        // A sentence of four words gives two triples, and one shorter than three gives none. k + 3
        // <= size avoids the wrap that size - 3 would have there.
        for (std::size_t k = 0; k + 3 <= s.size(); ++k, ++triples) {
            EXPECT_TRUE(said_in_a_row({s[k], s[k + 1], s[k + 2]}))
                << s[k] << ' ' << s[k + 1] << ' ' << s[k + 2];
        }
    }
    // Without this the test would pass when every sentence was too short to be checked.
    EXPECT_GT(triples, 0);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nSentence #1: [A-F]+\.\nsaid: [a-z']+)"))) << r.out;
}

// -p finds its pauses in read speech, and the transcript says how many and where they came from; with
// too few, -p goes unused aloud. Where standard error is no terminal, the decoding tells its progress in
// lines.
TEST_F(Recognise, PausesComeFromTheSilencesTooAndAreNeverDroppedSilently) {
    // The texts are read as one long recording because a single one has too few pauses, as the
    // second run shows.
    std::string all;
    for (const std::string& text : truth_texts()) {
        all += text + " ";
    }
    write_wav(dir.file("long.wav"), speak(all, truth_voices()[0]).pairs);
    const auto many = run_yammo(
        dir.path(), "", {"-p", "--recognise", "-s", "5", "--seed", "1", "--json", "long.json", "long.wav"});
    ASSERT_EQ(many.status, 0) << many.err;
    std::smatch heard;
    ASSERT_TRUE(std::regex_search(many.out, heard,
                                  std::regex(R"(\nheard \d+ words and (\d+) pauses, \d+ of them silences )"
                                             R"(found by the speech activity alone\n)")))
        << many.out;
    const auto doc = nlohmann::json::parse(std::ifstream(dir.file("long.json")));
    // The transcript and the JSON must give the same number; heard[1] is the count of pauses in
    // the matched line.
    EXPECT_EQ(doc["summary"]["pauses"], std::stoi(heard[1]));
    EXPECT_TRUE(doc["summary"]["pauses_used"]) << many.out;
    EXPECT_EQ(many.err.find("pauses not used"), std::string::npos) << many.err;
    EXPECT_NE(many.err.find("yammo: recognising words: 100 %\n"), std::string::npos) << many.err;

    // The short recording has too few pauses. The notice must appear even under -q, which silences
    // progress but not this.
    const auto few = run_yammo(dir.path(), "", {"-p", "--recognise", "-q", "-s", "5", "talk.wav"});
    ASSERT_EQ(few.status, 0) << few.err;
    EXPECT_NE(few.err.find("pauses not used: only "), std::string::npos) << few.err;
    EXPECT_EQ(few.err.find("recognising words:"), std::string::npos) << few.err; // -q is quiet
}

TEST_F(Recognise, NoModelOrNoWordIsAnErrorThatWritesNothing) {
    // One second of digital silence: a readable recording with nothing in it to recognise.
    write_wav(dir.file("quiet.wav"), [] {
        sample s;
        for (int i = 0; i < 44100; ++i) {
            s.add_pair(0, 0);
        }
        return s;
    }());
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--recognise", "--model", "nowhere", "talk.wav"}, "pocketsphinx-en-us"},
        {{"--recognise", "quiet.wav"}, "no word recognised: its loudest value is 0 and its noise floor 0"},
    };
    for (const auto& c : cases) {
        // Both outputs get new names, so that finding either one afterwards means that something
        // was written before the error.
        std::vector<std::string> args = {"-o", "new.wav", "--json", "new.json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.wav")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.json")));
    }
}

// The library ends the process on a garbage model, silently: the run says which file, and says it before
// it reads a recording (here one that is not there, which would be the message otherwise).
TEST(RecogniserModel, AGarbageModelIsRefusedInOneLineBeforeTheInputIsRead) {
    // A plain TEST without the fixture: it needs neither the real model nor the synthesiser, and
    // so runs where the others are skipped.
    scratch_dir dir;
    std::filesystem::create_directories(dir.file("garbage/acoustic"));
    for (const char* name :
         {"mdef", "means", "variances", "transition_matrices", "sendump", "feat.params", "noisedict"}) {
        write_bytes(dir.file("garbage/acoustic/") + name, "garbage\n");
    }
    write_bytes(dir.file("garbage/words.lm.bin"), "garbage\n");
    write_bytes(dir.file("garbage/words.dict"), "garbage\n");
    const auto r =
        run_yammo(dir.path(), "", {"--recognise", "--model", "garbage", "-o", "out.wav", "nowhere.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("yammo: garbage/acoustic/mdef: the speech model cannot be loaded: "))
        << r.err;
    // One newline in all, and at the end: the message is a single line, with nothing from the
    // library around it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
}

} // namespace
