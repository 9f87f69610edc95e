/*
 * Checks that a given text is spoken with words taken from a recording, by way of --say and
 * --script. Option mistakes are tried first, without speech or model. The other tests let the
 * program recognise a synthetic recording once, read the words it heard from the JSON, and build
 * their texts from those words, so that they hold whatever the recogniser made of the speech. An
 * index kept from that first run serves most of the later ones. Transcript, JSON, report and file
 * size are then checked against the text asked for.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/recogniser.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/small_samples.h"
#include "support/spoken_truth.h"
#include "synthesis/say_text.h"

using namespace yammo;

namespace {

// Refused before any recording is read, each with one line and status 2.
TEST(SayOptions, ATextThatCannotBeSaidAsAskedIsRefusedAtOnce) {
    scratch_dir dir;
    // A square wave with a period of 100 pairs, 441 Hz. It holds no speech; it only has to be a
    // proper WAV, so that an error cannot come from the input.
    write_wav(dir.file("talk.wav"), pairs_of(44100, [](int i) { return i % 100 < 50 ? 3000 : -3000; }));
    // The temporary stream closes at the end of the statement, so the line is on disk before any
    // run reads it.
    std::ofstream(dir.file("lines.txt")) << "hello\n";
    // Each case breaks one rule about options that go together. The expected text is the middle of
    // the message; the prefix and the hint at --help are added below.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--say", "hello", "talk.wav"},
         "--say speaks the recognised words: add --recognise (an --index then keeps what it heard)"},
        {{"--say", "hello", "--index", "idx", "talk.wav"},
         "--say speaks the recognised words: add --recognise (an --index then keeps what it heard)"},
        {{"--recognise", "--say", "hello", "--script", "lines.txt", "talk.wav"},
         "--say and --script each give the text: give one of them"},
        {{"--strict", "talk.wav"},
         "--strict refuses a text with a word the recording never says: give --say or --script"},
        {{"--recognise", "--say", "hello", "--endless", "talk.wav"},
         "--endless shapes the grammar's walks, and --say speaks its text instead: leave it out"},
        {{"--recognise", "--say", "hello", "--grammar", "words", "talk.wav"},
         "--grammar words shapes the grammar's walks, and --say speaks its text instead: leave it out"},
        {{"--recognise", "--say", " ", "talk.wav"}, "--say: a text is needed, not only blanks"},
        {{"--recognise", "--say", "hello", "--exact", "talk.wav"},
         "--exact shapes the grammar's walks, and --say speaks its text instead: leave it out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto r = run_yammo(dir.path(), "", c.args);
        EXPECT_EQ(r.status, 2);
        // The whole of standard error is compared, so a second message or a warning would fail the
        // case.
        EXPECT_EQ(r.err, "yammo: " + c.error + "\nRun with --help for more information.\n");
        // No -o is given, so the default name, made from the input's, is the one to look for.
        EXPECT_FALSE(std::filesystem::exists(dir.file("talk_out.wav")));
    }
    const auto missing = run_yammo(dir.path(), "", {"--recognise", "--script", "none.txt", "talk.wav"});
    // A script that cannot be read is a failed run, status 1, whereas the misuse of options above
    // gives 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "yammo: none.txt: cannot be read\n");
}

// A recording the recogniser has heard, its words kept in an index so that each run reads them from
// there.
class SaySpoken : public testing::Test {
  protected:
    // Both the speech model and the synthesiser are needed; without either one the test is
    // skipped, not failed.
    void SetUp() override {
        if (!std::filesystem::is_directory(default_model_dir)) {
            GTEST_SKIP() << "pocketsphinx-en-us is needed";
        }
        const spoken_text talk = speak(truth_texts()[0], truth_voices()[2]);
        if (talk.words.empty()) {
            GTEST_SKIP() << "espeak-ng is needed";
        }
        write_wav(dir.file("talk.wav"), talk.pairs);
    }

    // The words the recogniser heard, in order, as the text's words are matched.
    std::vector<std::string> heard(const std::string& json) const {
        // The path is taken inside the scratch folder. The JSON must come from a finished run,
        // because a missing file makes the parser throw.
        const auto doc = nlohmann::json::parse(std::ifstream(dir.file(json)));
        std::vector<std::string> words;
        for (const auto& w : doc["words"]) {
            words.push_back(folded_word(w["text"].get<std::string>()));
        }
        return words;
    }

    scratch_dir dir;
};

// Each word of the text is said by a take of that word, named with its time in the transcript and with
// its costs in the JSON, and every output option works on it.
TEST_F(SaySpoken, EachWordIsSaidByATakeOfItAndEveryOutputOptionWorks) {
    // With -s 0 this run is there for its analysis: it fills the index and writes heard.json, from
    // which the text is then built.
    const auto analysed = run_yammo(dir.path(), "",
                                    {"--recognise", "-q", "-s", "0", "--index", "idx", "--json", "heard.json",
                                     "-o", "first.wav", "talk.wav"});
    ASSERT_EQ(analysed.status, 0) << analysed.err;
    const std::vector<std::string> words = heard("heard.json");
    // The text below reaches up to words[9].
    ASSERT_GE(words.size(), 10U);
    // Words from all over the recording, out of their order, in two sentences.
    const std::vector<std::string> text_words = {words[7], words[2], words[5], words[1], words[9], words[4]};
    // Gives "w7 w2, w5. w1 w9 w4", where wN is word N as heard: the comma asks for a pause within
    // a sentence and the full stop ends the first one.
    const std::string text = text_words[0] + " " + text_words[1] + ", " + text_words[2] + ". " +
                             text_words[3] + " " + text_words[4] + " " + text_words[5];
    const auto r = run_yammo(dir.path(), "",
                             {"--recognise", "--index", "idx", "--say", text, "--json", "said.json",
                              "--report", "said.html", "-o", "said.wav", "talk.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without -q a decoding reports its progress on standard error, so an empty one also shows
    // that the words came from the index.
    EXPECT_EQ(r.err, "");
    std::smatch m;
    // One match covers a whole sentence, and its group holds all the takes in it, such as "
    // hello(1.25) there(3.40)". The number is the take's start in seconds.
    const std::regex said_line("said:((?: [a-z']+\\([0-9]+\\.[0-9]{2}\\))+)\n");
    std::vector<std::string> lines;
    for (auto at = std::sregex_iterator(r.out.begin(), r.out.end(), said_line); at != std::sregex_iterator();
         ++at) {
        lines.push_back((*at)[1]);
    }
    ASSERT_EQ(lines.size(), 2U) << r.out;
    // The captured group begins with the blank after "said:", hence the leading blank here.
    EXPECT_TRUE(lines[0].starts_with(" " + text_words[0] + "(")) << lines[0];
    const auto doc = nlohmann::json::parse(std::ifstream(dir.file("said.json")));
    ASSERT_EQ(doc["said"].size(), 2U);
    std::vector<std::string> said;
    for (const auto& sentence : doc["said"]) {
        for (const auto& w : sentence["words"]) {
            // A word put together from phones would be marked otherwise. Each word of this text
            // was heard, so a real take must be found for each.
            ASSERT_EQ(w["how"], "take") << w;
            said.push_back(w["word"]);
            // The take is of that word, as the recogniser heard it.
            const auto k = w["word_index"].get<std::size_t>();
            EXPECT_EQ(folded_word(doc["words"][k]["text"].get<std::string>()), w["word"]) << w;
            EXPECT_EQ(w["start"], doc["words"][k]["start"]);
            const auto& costs = w["costs"];
            // The parts must add up to the total; the tolerance only covers rounding on the way
            // through the JSON.
            EXPECT_NEAR(costs["total"].get<double>(),
                        costs["target"].get<double>() + costs["join"].get<double>(), 1e-9);
        }
    }
    // Collected over both sentences, so this checks that no word is lost, doubled or moved across
    // the full stop.
    EXPECT_EQ(said, text_words);
    // The pieces: the six words, with a pause after the comma and one between the sentences.
    int word_pieces = 0;
    int pauses = 0;
    for (const auto& p : doc["output"]["pieces"]) {
        word_pieces += p["kind"] == "word" ? 1 : 0;
        pauses += p["kind"] != "word" ? 1 : 0;
    }
    EXPECT_EQ(word_pieces, 6);
    EXPECT_EQ(pauses, 2);
    const auto pairs = doc["output"]["pairs"].get<std::int64_t>();
    // A WAV header of 44 bytes, then four bytes for each pair of 16-bit samples: 1000 pairs make
    // 4044 bytes.
    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(dir.file("said.wav"))), 44 + 4 * pairs);
    std::ifstream page(dir.file("said.html"));
    const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("The text, take by take"), std::string::npos);

    // Each entry is put into the same command in turn. The last two choose another format by way
    // of the output's name, and so bring their own -o.
    const std::vector<std::vector<std::string>> output_options = {{"--fade", "10"},
                                                                  {"--level"},
                                                                  {"--loudness", "-20"},
                                                                  {"--room-tone"},
                                                                  {"--rate", "22050", "--channels", "1"},
                                                                  {"-o", "said.flac"},
                                                                  {"-o", "said.mp3"}};
    for (const auto& options : output_options) {
        SCOPED_TRACE(options.front());
        std::vector<std::string> args = {"--recognise", "-q", "--index", "idx", "--say", text};
        args.insert(args.end(), options.begin(), options.end());
        // Keeps -o from being given twice when the entry already names the output.
        if (options.front() != "-o") {
            args.insert(args.end(), {"-o", "with.wav"});
        }
        args.push_back("talk.wav");
        const auto with = run_yammo(dir.path(), "", args);
        ASSERT_EQ(with.status, 0) << with.err;
        const std::string written = options.front() == "-o" ? options.back() : "with.wav";
        // More than a bare header would take, so some audio must have been written.
        EXPECT_GT(std::filesystem::file_size(dir.file(written)), 1000U);
        // Several entries write with.wav. Removing it each time means that the next check cannot
        // be met by an earlier run's file.
        std::filesystem::remove(dir.file(written));
    }
}

// Words the recording never says: --strict names them all at once; without it a word the dictionary
// knows is spelled from the recording's phones, and one it does not know is left out with a warning; a
// text of none of its words is refused. Nothing is written when refused.
TEST_F(SaySpoken, AWordNeverSaidIsNamedAndATextOfNoneIsRefused) {
    const auto analysed = run_yammo(dir.path(), "",
                                    {"--recognise", "-q", "-s", "0", "--index", "idx", "--json", "heard.json",
                                     "-o", "first.wav", "talk.wav"});
    ASSERT_EQ(analysed.status, 0) << analysed.err;
    const std::vector<std::string> words = heard("heard.json");
    // The texts below use words[0] to words[2].
    ASSERT_GE(words.size(), 3U);
    // Two words the reading is not expected to hold, one of them twice, between words that were
    // heard. The message below must name each once, in the order of the text.
    const std::string text = words[1] + " zebra " + words[2] + " quokka, zebra";
    const auto strict = run_yammo(dir.path(), "",
                                  {"--recognise", "--index", "idx", "--strict", "--say", text, "-o", "s.wav",
                                   "--json", "s.json", "talk.wav"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_TRUE(strict.err.ends_with("yammo: the recording never says: zebra, quokka\n")) << strict.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("s.wav")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("s.json")));

    // Each line of the script is a sentence of its own, so the transcript must have two "said:"
    // lines.
    std::ofstream(dir.file("script.txt")) << text << "\n" << words[0] << "\n";
    // Runs without --index and so decodes the recording again; the pattern below counts on it
    // hearing the same words as heard.json.
    const auto lenient =
        run_yammo(dir.path(), "", {"--recognise", "--script", "script.txt", "-o", "l.wav", "talk.wav"});
    ASSERT_EQ(lenient.status, 0) << lenient.err;
    EXPECT_NE(
        lenient.err.find("yammo: warning: the recording never says \"quokka\", and it cannot be spelled: "
                         "left out\n"),
        std::string::npos)
        << lenient.err;
    EXPECT_EQ(lenient.err.find("\"zebra\""), std::string::npos) << "spelled, not left out";
    // The full transcript of the script: both zebras are spelled in their places and quokka leaves
    // no trace. The heard words go into the pattern as they are, which works as long as they hold
    // only letters and apostrophes.
    EXPECT_TRUE(std::regex_search(
        lenient.out, std::regex("said: " + words[1] + "\\([0-9.]+\\) zebra\\(spelled\\) " + words[2] +
                                "\\([0-9.]+\\) zebra\\(spelled\\)\nsaid: " + words[0] + "\\([0-9.]+\\)\n")))
        << lenient.out;

    // Spelling only fills gaps between words that were heard. The run above could spell zebra, yet
    // a text without a single heard word is still refused, with or without --strict.
    const auto none =
        run_yammo(dir.path(), "",
                  {"--recognise", "--index", "idx", "--say", "zebra quokka", "-o", "n.wav", "talk.wav"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.ends_with("yammo: the recording never says a word of the text\n")) << none.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("n.wav")));
}

} // namespace
