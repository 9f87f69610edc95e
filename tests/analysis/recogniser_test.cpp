#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <sys/stat.h>

#include "analysis/recognised_words.h"
#include "analysis/recogniser.h"
#include "error.h"
#include "platform/available_memory.h"
#include "run.h"
#include "support/analysed.h"
#include "support/degrade.h"
#include "support/scratch_dir.h"
#include "support/spoken_truth.h"
#include "support/word_score.h"

using namespace yammo;

namespace {

bool model_installed() {
    return std::filesystem::is_directory(default_model_dir);
}

// The whole analysis by recognition, as a run makes it.
run_objects recognised(const sample& input) {
    run_request request;
    request.recognise = true;
    return analysed(input, request);
}

// Fluent espeak-ng sentences, with every word's bounds known: the recognised words cover most of the
// words spoken and most cuts fall between them. A synthetic voice is far from the speech the model
// learned: it hears many words wrong (the word error rate is said, not bounded), and where it hears
// one word as two it cuts through it, so the bounds are what it reaches on these voices, not better.
TEST(Recogniser, CutsFluentSpeechBetweenItsWordsAndCoversThem) {
    if (!model_installed()) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    // The US voices, which the US English model is made for.
    for (const voice_setting& voice : {truth_voices()[0], truth_voices()[2]}) {
        SCOPED_TRACE(voice.name());
        const spoken_text talk = speak(truth_texts()[0], voice);
        if (talk.words.empty()) {
            GTEST_SKIP() << "espeak-ng is needed";
        }
        const run_objects run = recognised(talk.pairs);
        std::vector<stretch> truth;
        for (const spoken_word& w : talk.words) {
            truth.push_back({w.start, w.end});
        }
        std::vector<stretch> words;
        for (const werd& w : run.words) {
            words.push_back({w.get_start(), w.get_end() + 1});
        }
        std::vector<stretch> pauses;
        for (const werd& p : run.pauses) {
            pauses.push_back({p.get_start(), p.get_end() + 1});
        }
        const word_score s = score_segmentation(truth, words, pauses);
        ASSERT_EQ(run.word_texts.size(), run.words.size());
        std::string heard;
        for (const std::string& text : run.word_texts) {
            heard += text + " ";
        }
        const double wer = word_errors_of(plain_words(truth_texts()[0]), plain_words(heard)).rate();
        std::cout << "[ recognise ] " << voice.name() << ": " << score_row(s) << ", word error rate "
                  << static_cast<int>(100 * wer + 0.5) << " %\n";
        RecordProperty("word_error_rate_" + std::to_string(voice.words_per_minute), std::to_string(wer));
        EXPECT_GE(s.coverage(), 0.90) << score_row(s);
        EXPECT_LE(s.inside_share(), 0.30) << score_row(s);
        EXPECT_LE(s.outside_share(), 0.10) << score_row(s); // the words are not stretched over silences
        for (const werd& w : run.words) {
            EXPECT_NE(w.get_word_class(), ' '); // however short, every word has its class
        }
        // Posteriors, not the best path's certainty: a synthetic voice leaves the decoder unsure of some.
        ASSERT_EQ(run.word_confidences.size(), run.words.size());
        EXPECT_TRUE(std::all_of(run.word_confidences.begin(), run.word_confidences.end(),
                                [](double c) { return c >= 0 && c <= 1; }));
        EXPECT_TRUE(std::any_of(run.word_confidences.begin(), run.word_confidences.end(),
                                [](double c) { return c < 0.5; }));
        EXPECT_TRUE(std::any_of(run.word_confidences.begin(), run.word_confidences.end(),
                                [](double c) { return c > 0.9; }));
    }
}

// The pieces do not depend on how many threads decode them, so neither do the words.
TEST(Recogniser, AnyNumberOfThreadsHearsTheSameWords) {
    if (!model_installed()) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    const spoken_text talk = speak(truth_texts()[1], truth_voices()[1]);
    if (talk.words.empty()) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    const speech_model model = find_speech_model("");
    const auto one = recognise(talk.pairs, {}, model, 1, {}, 2.0);
    const auto four = recognise(talk.pairs, {}, model, 4, {}, 2.0);
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(one.size(), four.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
        EXPECT_EQ(one[k].text, four[k].text);
        EXPECT_EQ(one[k].start, four[k].start);
        EXPECT_EQ(one[k].end, four[k].end);
        EXPECT_TRUE(k == 0 || one[k - 1].end <= one[k].start);
    }
}

// However many threads are asked for, the decoders at once fit the budget and half of what is free,
// and a machine short of memory still decodes, one piece at a time.
TEST(Recogniser, DecodersAtOnceFollowTheMemoryBudgetNotTheThreads) {
    const std::uint64_t plenty = std::uint64_t{64} << 30;
    const std::size_t fit = plenty / 2 / decoder_bytes;
    ASSERT_GE(fit, 16U);
    struct budget_case {
        int jobs;
        std::uint64_t available;
        std::size_t at_once;
    };
    for (const budget_case& c : std::vector<budget_case>{{0, plenty, fit},
                                                         {1, plenty, 1},
                                                         {2, plenty, 2},
                                                         {15, plenty, 15},
                                                         {1000, plenty, fit},
                                                         {15, 4 * decoder_bytes, 2},
                                                         {15, decoder_bytes, 1},
                                                         {0, 0, 1}}) {
        EXPECT_EQ(decoders_at_once(c.jobs, c.available), c.at_once) << c.jobs << " jobs, " << c.available;
    }
    EXPECT_GT(available_memory(), 0U);
}

TEST(Recogniser, PiecesAreNeverShorterThanAskedAndEndAtTheQuietestFrame) {
    struct {
        std::vector<float> quiet;
        int shortest;
        std::vector<int> starts;
    } cases[] = {
        {{5, 5, 5}, 4, {0}},                         // shorter than one piece: one piece
        {{5, 5, 5, 5, 5, 5, 5}, 4, {0}},             // not long enough for two
        {{9, 9, 9, 1, 9, 0, 9, 9, 9}, 3, {0, 5}},    // the quietest of frames 3 to 5
        {{9, 0, 9, 9, 9, 9, 9, 1, 9}, 3, {0, 3, 6}}, // none before frame 3, and the first of equals
        {{9, 9, 9, 9, 9, 9, 0, 9}, 3, {0, 3}},       // a cut at 6 would leave a piece of 2
    };
    for (const auto& c : cases) {
        EXPECT_EQ(piece_starts(c.quiet, c.shortest), c.starts);
    }
}

// The level the decoder hears is the recording's own no more: 30 dB quieter, the same speech is heard
// about as well (the decoder is chaotic: a change far below the speech changes a few words, so the
// words themselves differ). A fixed hiss under the decoder drowned the quiet copy's softer sounds: 18
// points more errors on the word truth.
TEST(Recogniser, HearsQuietSpeechAsWellAsLoud) {
    if (!model_installed()) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    const spoken_text talk = speak(truth_texts()[0], truth_voices()[0]);
    if (talk.words.empty()) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    const speech_model model = find_speech_model("");
    const auto errors = [&](const sample& input) {
        std::string text;
        for (const heard_word& w : recognise(input, {}, model, 0)) {
            text += w.text + " ";
        }
        return word_errors_of(plain_words(truth_texts()[0]), plain_words(text)).rate();
    };
    const double loud = errors(talk.pairs);
    const double quiet = errors(degrade(talk.pairs, {degradation::gain, -30}));
    EXPECT_LE(quiet, loud + 0.08) << "loud " << loud;
}

TEST(Recogniser, DecodesOnlyTheSpeechWithTheSilenceAroundItInPiecesOfAtLeastTheShortest) {
    const auto speech = [](std::initializer_list<std::pair<int, int>> frames) {
        std::vector<werd> words;
        for (const auto& [first, last] : frames) {
            words.emplace_back(first * 441, last * 441 + 440, 0.0F); // every pair of those frames
        }
        return words;
    };
    constexpr int pad = speech_pad_frames;
    const std::vector<float> quiet(2000, 1.0F);
    const struct {
        std::vector<werd> speech;
        int shortest;
        std::vector<decode_piece> pieces;
    } cases[] = {
        {{}, 800, {{{0, 800}}, {{800, 2000}}}}, // no speech found: all of it
        // Padded into the silence, and two whose pads meet decoded as one, through their silence.
        {speech({{100, 199}, {200 + 2 * pad - 1, 300}}), 800, {{{100 - pad, 301 + pad}}}},
        // Apart: the long silence between them is left out, the stretches one piece.
        {speech({{100, 199}, {600, 699}}), 800, {{{100 - pad, 200 + pad}, {600 - pad, 700 + pad}}}},
        // A piece is full once it holds `shortest` frames; the next stretch starts another.
        {speech({{100, 199}, {600, 699}, {1200, 1299}}),
         150,
         {{{100 - pad, 200 + pad}}, {{600 - pad, 700 + pad}}, {{1200 - pad, 1300 + pad}}}},
        // At the recording's ends the pads stop.
        {speech({{10, 50}, {1990, 1999}}), 800, {{{0, 51 + pad}, {1990 - pad, 2000}}}},
        // A stretch longer than twice the shortest is cut inside (at the first of equally quiet frames).
        {speech({{0, 1999}}), 500, {{{0, 500}}, {{500, 1000}}, {{1000, 1500}}, {{1500, 2000}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_pieces(c.speech, quiet, c.shortest), c.pieces);
    }
}

TEST(RecognisedWords, GapsOfAPauseLengthBecomePausesAndEachWordKeepsItsText) {
    sample input;
    for (int i = 0; i < 5 * 44100; ++i) {
        input.add_pair(i % 7, i % 7);
    }
    const std::vector<heard_word> heard = {
        {0, 4410, "one", 0.9},            // then a gap of 20 ms: too short for a pause
        {5292, 10000, "two", 0.2},        // then 0.1 s: a pause
        {14410, 20000, "three", 1},       // then 2.5 s: too long
        {130250, 140000, "four", 0.5},    //
        {139000, 150000, "overlap", 0.7}, // over the word before: left out
        {300000, 400000, "past", 0.8},    // past the end
    };
    std::vector<werd> words;
    std::vector<std::string> texts;
    std::vector<double> confidences;
    std::vector<werd> pauses;
    words_from_heard(input, heard, words, texts, confidences, pauses);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(confidences, (std::vector<double>{0.9, 0.2, 1, 0.5}));
    ASSERT_EQ(words.size(), 4U);
    EXPECT_EQ(words[1].get_start(), 5292);
    EXPECT_EQ(words[1].get_end(), 9999);
    ASSERT_EQ(pauses.size(), 1U);
    EXPECT_EQ(pauses[0].get_start(), 10000);
    EXPECT_EQ(pauses[0].get_end(), 14409);
}

// An unsure word is left out with its text and confidence, the surest kept in order; the pauses are not
// touched, so its time becomes neither.
TEST(RecognisedWords, OnlyTheWordsHeardSurelyEnoughAreKept) {
    const std::vector<werd> all = {{0, 9, 0.0F}, {10, 19, 0.0F}, {20, 29, 0.0F}, {30, 39, 0.0F}};
    const struct {
        double least;
        std::vector<std::string> kept;
    } cases[] = {
        {0, {"a", "b", "c", "d"}},
        {0.5, {"a", "c"}}, // a word at the least itself is kept
        {0.95, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.least);
        std::vector<werd> words = all;
        std::vector<std::string> texts = {"a", "b", "c", "d"};
        std::vector<double> confidences = {0.9, 0.1, 0.5, 0.49};
        keep_sure_words(c.least, words, texts, confidences);
        EXPECT_EQ(texts, c.kept);
        ASSERT_EQ(words.size(), c.kept.size());
        ASSERT_EQ(confidences.size(), c.kept.size());
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::size_t was = static_cast<std::size_t>(c.kept[k][0] - 'a');
            EXPECT_EQ(words[k].get_start(), all[was].get_start());
            EXPECT_EQ(confidences[k], (std::vector<double>{0.9, 0.1, 0.5, 0.49})[was]);
        }
    }
}

// The activity's silences join the recogniser's gaps, in order, taking the place of the gap they lie
// in; a word that runs into one is drawn back to its edge, but never to less than half of itself, and a
// silence inside a word is no pause.
TEST(RecognisedWords, SilencesJoinThePausesAndDrawBackTheWordsThatRunIntoThem) {
    sample input;
    for (int i = 0; i < 3 * 44100; ++i) {
        input.add_pair(i % 7, i % 7);
    }
    std::vector<werd> words = {
        {10000, 20000, 0.0F}, {40000, 50000, 0.0F}, {70000, 80000, 0.0F}, {100000, 110000, 0.0F}};
    const std::vector<werd> silences = {
        {2000, 9000, 0.0F},     // before the first word, where the recogniser had no gap: a new pause
        {25000, 35000, 0.0F},   // inside a gap: its silent part
        {48000, 60000, 0.0F},   // the second word runs into it: drawn back
        {74000, 77000, 0.0F},   // inside the third word: no pause
        {99000, 104000, 0.0F},  // the fourth word starts in it: drawn back
        {106000, 115000, 0.0F}, // over the fourth word's end, too much of it to take: what follows it
    };
    std::vector<werd> pauses = {{20001, 39999, 0.0F}, {50001, 69999, 0.0F}, {80001, 99999, 0.0F}};
    EXPECT_EQ(join_silences(input, words, silences, pauses), 2U);
    const auto bounds = [](const std::vector<werd>& records) {
        std::vector<std::pair<int, int>> b;
        for (const werd& r : records) {
            b.emplace_back(r.get_start(), r.get_end());
        }
        return b;
    };
    EXPECT_EQ(bounds(pauses),
              (std::vector<std::pair<int, int>>{
                  {2000, 9000}, {25000, 35000}, {48000, 60000}, {99000, 104000}, {110001, 115000}}));
    EXPECT_EQ(bounds(words), (std::vector<std::pair<int, int>>{
                                 {10000, 20000}, {40000, 47999}, {70000, 80000}, {104001, 110000}}));
}

TEST(SpeechModel, AMissingModelSaysWhatToInstall) {
    scratch_dir dir;
    std::filesystem::create_directories(dir.file("half/acoustic"));
    std::ofstream(dir.file("half/acoustic/mdef")) << "x";
    std::ofstream(dir.file("half/words.lm.bin")) << "x";
    const struct {
        std::string dir;
        std::string says;
    } cases[] = {
        {dir.file("none"), "no speech model there; install the Debian package pocketsphinx-en-us"},
        {dir.file("half"), "lacks a dictionary"},
    };
    for (const auto& c : cases) {
        try {
            find_speech_model(c.dir);
            ADD_FAILURE() << c.dir;
        } catch (const yammo_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.dir), std::string::npos) << e.what();
        }
    }
}

// Every damage to a model that would load otherwise: refused with a line naming the damaged file,
// by a load tried apart, however the library reacts to it (by ending the process, for most).
TEST(SpeechModel, ADamagedModelIsRefusedNamingTheDamagedFile) {
    if (!model_installed()) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    namespace fs = std::filesystem;
    const fs::path installed = default_model_dir;
    const std::string garbage = "garbage garbage\n";
    std::string language_start(100000, '\0');
    std::ifstream((installed / "en-us.lm.bin").string(), std::ios::binary)
        .read(language_start.data(), 100000);
    const struct {
        std::string file;  // in the model's folder
        std::string bytes; // what it becomes: empty removes it
        std::string named; // the file the message names, when not that one
        std::string says;  // after its name
    } cases[] = {
        {"", "", "", ""}, // as installed: it loads
        {"en-us/mdef", garbage, "", "the speech model cannot be loaded: Version error"},
        {"en-us/means", garbage, "", "the speech model cannot be loaded: Missing *end_comment* marker"},
        {"en-us/sendump", garbage, "", "the speech model cannot be loaded: Title length"},
        {"en-us.lm.bin", garbage, "", "the speech model cannot be loaded: Wrong magic header"},
        {"en-us.lm.bin", language_start, "", "the speech model cannot be loaded: Error reading word strings"},
        {"en-us/variances", "", "", "missing from the acoustic model folder"},
        {"en-us/sendump", "", "en-us/mixture_weights",
         "missing from the acoustic model folder (or a sendump in its place)"},
        {"cmudict-en-us.dict", "fifo", "", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.says);
        scratch_dir dir;
        // The installed model's files, linked rather than copied: only the damaged one is new.
        const fs::path model = dir.file("model");
        fs::create_directories(model / "en-us");
        for (const auto& entry : fs::recursive_directory_iterator(installed)) {
            if (entry.is_regular_file()) {
                fs::create_symlink(entry.path(), model / fs::relative(entry.path(), installed));
            }
        }
        const fs::path damaged = model / c.file;
        if (!c.file.empty()) {
            fs::remove(damaged);
        }
        if (c.bytes == "fifo") {
            ASSERT_EQ(mkfifo(damaged.c_str(), 0600), 0);
        } else if (!c.bytes.empty()) {
            write_bytes(damaged.string(), c.bytes);
        }
        try {
            check_speech_model(model.string());
            EXPECT_TRUE(c.file.empty()) << "it loaded";
        } catch (const yammo_error& e) {
            const fs::path named = c.named.empty() ? damaged : model / c.named;
            EXPECT_EQ(std::string(e.what()).rfind(named.string() + ": " + c.says, 0), 0U) << e.what();
        }
    }
}

} // namespace
