/*
 * Checks the pitch, class, band, grammar order and follow options through whole runs of the
 * program. A shared helper adds a fixed seed and threshold, then returns the transcript, the audio
 * bytes and the JSON record, which the tests compare with each other or with the known tones of
 * the input. Class letters joined into strings serve as the common form: what a sentence says is
 * checked against what the recording holds. Further inputs are synthesised where a test needs
 * tones of its own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/tones_test.h"

using namespace yammo;

namespace {

class PitchAndGrammar : public tones_test {
  protected:
    struct result {
        std::string transcript; // up to the line that names the output
        std::string audio;
        nlohmann::json record;
    };
    // Checks the exit status itself, as a non-fatal failure. When the program fails, transcript
    // holds standard error and the other two members stay empty, so callers expecting an error
    // search transcript for it. The JSON record goes next to the output, as plain.wav.json for
    // plain.wav.
    result run(std::vector<std::string> extra, const std::string& output, int status = 0,
               const std::string& seconds = "6", const std::string& input = "tones.wav") {
        // The fixtures' tones lie between quiet ramps that the recipe's fixed bound leaves out.
        std::vector<std::string> args{"-s",   seconds, "--seed", "5",      "-t",
                                      "1500", "-o",    output,   "--json", output + ".json"};
        // The extra options come before the input, so an option that takes a value must bring it
        // along, or it would swallow the file name.
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(input);
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, status) << r.err;
        if (r.status != 0) {
            return {r.err, "", {}};
        }
        // Cutting at the last "wrote" drops the output's name, so that runs into different files
        // can be compared. If the word is missing, rfind gives npos and the whole text is kept.
        return {r.out.substr(0, r.out.rfind("wrote")), read_bytes(dir.file(output)),
                nlohmann::json::parse(read_bytes(dir.file(output + ".json")))};
    }
    // Joins the words' classes in recording order, so that sequences can be compared and searched
    // as plain strings: words of class A, C and A give "ACA".
    static std::string classes_of(const nlohmann::json& record) {
        std::string classes;
        for (const auto& w : record["words"]) {
            classes += w["class"].get<std::string>();
        }
        return classes;
    }
};

TEST_F(PitchAndGrammar, TheDefaultsSpelledOutChangeNoByte) {
    const auto plain = run({}, "plain.wav");
    const auto spelled =
        run({"--pitch", "zc", "--classes", "6", "--bands", "equal", "--order", "1"}, "spelled.wav");
    EXPECT_EQ(plain.transcript, spelled.transcript);
    EXPECT_TRUE(plain.audio == spelled.audio) << "output files differ";
    EXPECT_EQ(plain.record["settings"], spelled.record["settings"]);
    // A default is not written into the settings, even when spelled out: the line above holds both
    // records to the same settings.
    EXPECT_FALSE(plain.record["settings"].contains("pitch"));
}

TEST_F(PitchAndGrammar, ByF0TheTonesArePitchedAndTheOnesAboveTheVoiceBorrowAClass) {
    const auto r =
        run({"--pitch", "f0", "--classes", "8", "--bands", "quantile", "--report", "f0.html"}, "f0.wav");
    const std::string page = read_bytes(dir.file("f0.html"));
    EXPECT_NE(page.find("pitch by F0 (YIN), 8 classes, quantile bands"), std::string::npos);
    EXPECT_NE(page.find(">F0, Hz</text>"), std::string::npos);
    EXPECT_NE(page.find(">H</text>"), std::string::npos); // the eighth class in the grammar's graph
    EXPECT_EQ(r.record["settings"]["pitch"], "f0");
    EXPECT_EQ(r.record["settings"]["classes"], 8);
    EXPECT_EQ(r.record["settings"]["bands"], "quantile");
    EXPECT_EQ(r.record["bands"]["measure"], "f0");
    // Eight classes are parted by seven bounds.
    EXPECT_EQ(r.record["bands"]["bounds"].size(), 7U);
    EXPECT_NE(r.transcript.find("calculating fundamental frequencies of words...done.\n"), std::string::npos);
    // The tones of the recording, in its order; 1300 Hz is above any voice.
    const double pitches[] = {150, 250, 400, 600, 900, 1300, 700, 200};
    const auto& words = r.record["words"];
    // The recording plays its eight tones twice, hence 16 words and the k % 8 below: word 8 is the
    // 150 Hz tone again.
    ASSERT_EQ(words.size(), 16U);
    for (std::size_t k = 0; k < words.size(); ++k) {
        SCOPED_TRACE(k);
        const double pitch = pitches[k % 8];
        // Holds only for the 1300 Hz tone, words 5 and 13. Each must take its class from a direct
        // neighbour, so word 5 borrows from word 4 or 6. Since k is at least 5 here, k - 1 cannot
        // wrap.
        if (pitch > 1000) {
            EXPECT_FALSE(words[k]["voiced"].get<bool>());
            EXPECT_TRUE(words[k]["frequency"].is_null());
            const auto from = words[k]["class_from"].get<std::size_t>();
            EXPECT_EQ(words[k]["class"], words[from]["class"]);
            EXPECT_TRUE(from == k - 1 || from == k + 1) << from;
        } else {
            EXPECT_TRUE(words[k]["voiced"].get<bool>());
            // Three per cent allows 4.5 Hz at 150 Hz and 27 Hz at 900 Hz, far less than an octave
            // error.
            EXPECT_NEAR(words[k]["frequency"].get<double>(), pitch, pitch * 0.03);
        }
    }
}

TEST_F(PitchAndGrammar, AnOrderTwoGrammarOnlySaysWhatTheRecordingSaidAndRepeatsWithTheSeed) {
    const auto first = run({"--order", "2", "--weighted", "--classes", "4", "--bands", "log"}, "a.wav");
    const auto again = run({"--order", "2", "--weighted", "--classes", "4", "--bands", "log"}, "b.wav");
    EXPECT_EQ(first.transcript, again.transcript);
    EXPECT_TRUE(first.audio == again.audio) << "output files differ";
    EXPECT_EQ(first.record["settings"]["order"], 2);
    EXPECT_TRUE(first.record["settings"]["weighted"].get<bool>());
    EXPECT_TRUE(first.record["grammar"].contains("runs"));
    const std::string recorded = classes_of(first.record);
    ASSERT_FALSE(first.record["sentences"].empty());
    for (const auto& s : first.record["sentences"]) {
        const std::string sentence = s.get<std::string>();
        // At order two a class follows from the two before it, so each window of three must occur
        // in the recording: "ABCA" is checked as "ABC" and "BCA". Writing k + 2 on the left avoids
        // an unsigned wrap for sentences shorter than two.
        for (std::size_t k = 0; k + 2 < sentence.size(); ++k) {
            EXPECT_NE(recorded.find(sentence.substr(k, 3)), std::string::npos) << sentence;
        }
    }
}

// Tones of the given pitches, 0.45 s each, each after 0.2 s of a quiet ramp.
sample tones(const std::vector<double>& pitches) {
    sample s;
    for (const double f : pitches) {
        for (int i = 0; i < 8820; ++i) {
            // The ramp climbs from 1 to 700 and starts again, which stays under the 1500 that run
            // passes as -t; the tones peak near 8000, well above it.
            s.add_pair(1 + i % 700, 1 + i % 700);
        }
        for (int i = 0; i < 19845; ++i) {
            const int v = static_cast<int>(8000 * std::sin(2 * std::numbers::pi * f * i / 44100.0));
            s.add_pair(v, v);
        }
    }
    return s;
}

TEST_F(PitchAndGrammar, TheFollowedClassesAreSpokenWhereverThisRecordingHasAWordOfThem) {
    // Few pauses: the followed recording is one sentence. Twelve classes leave some without a word here.
    write_wav(dir.file("song.wav"), tones({150, 1300, 320, 500, 210, 1000, 280}));
    const std::string sung =
        classes_of(run({"--classes", "12", "--bands", "log"}, "song-alone.wav", 0, "0", "song.wav").record);
    // One class letter for each of the seven tones, so no tone was lost or split before the
    // comparison.
    ASSERT_EQ(sung.size(), 7U) << sung;
    const auto r =
        run({"--classes", "12", "--bands", "log", "--follow", "song.wav"}, "followed.wav", 0, "12");
    const std::string here = classes_of(r.record);
    // Takes from the followed sequence the classes this recording has no word of, keeping order
    // and repeats: "ABCA" followed with only A and C at hand becomes "ACA".
    std::string expected;
    for (const char c : sung) {
        if (here.find(c) != std::string::npos) {
            expected += c;
        }
    }
    ASSERT_FALSE(expected.empty());
    // At least one class must really be missing here, or the test would not reach the case it is
    // about.
    ASSERT_LT(expected.size(), sung.size()) << sung << " all have a word in " << here;
    ASSERT_GT(r.record["sentences"].size(), 1U);
    for (const auto& s : r.record["sentences"]) {
        EXPECT_EQ(s.get<std::string>(), expected);
    }
}

TEST_F(PitchAndGrammar, FollowingARecordingSpeaksItsClassSequenceSentenceBySentence) {
    // Following itself, the output says the recording's classes in its order, over and over, each
    // sentence ending where one of its sentences does.
    const auto r = run({"--follow", "tones.wav"}, "self.wav", 0, "20");
    const std::string recorded = classes_of(r.record);
    std::string spoken;
    for (const auto& s : r.record["sentences"]) {
        spoken += s.get<std::string>();
    }
    // The output must be longer than one pass over the recording, so that starting again from its
    // beginning is covered too.
    ASSERT_GT(spoken.size(), recorded.size());
    std::string repeated;
    while (repeated.size() < spoken.size()) {
        repeated += recorded;
    }
    // The output may end partway through a pass, so the repeated sequence is cut to its length.
    EXPECT_EQ(spoken, repeated.substr(0, spoken.size()));
    std::string pieces;
    for (const auto& p : r.record["output"]["pieces"]) {
        if (p["kind"] == "word") {
            pieces += p["class"].get<std::string>();
        }
    }
    // The pieces actually placed in the output must agree with the sentences. Pieces of other
    // kinds, which carry no word, were passed over.
    EXPECT_EQ(pieces, spoken);
    EXPECT_EQ(r.record["settings"]["follow"], "tones.wav");

    // The followed recording is read as any input is, and never written over.
    EXPECT_NE(run({"--follow", "missing.wav"}, "m.wav", 1).transcript.find("missing.wav"), std::string::npos);
    const std::string followed = read_bytes(dir.file("tones.wav"));
    write_bytes(dir.file("other.wav"), followed);
    // Output and followed recording are the same path here. The run must refuse, and the bytes
    // kept in followed show that nothing was written first.
    const auto over = run({"--follow", "other.wav"}, "other.wav", 1);
    EXPECT_NE(over.transcript.find("yammo: other.wav: is --follow's recording"), std::string::npos)
        << over.transcript;
    EXPECT_TRUE(read_bytes(dir.file("other.wav")) == followed);
    // Tones above any voice are all A by F0; one word alone is F: nothing in common to follow.
    write_wav(dir.file("high.wav"), tones({1300, 1300, 1300}));
    write_wav(dir.file("flat.wav"), tones({200}));
    const auto apart = run({"--pitch", "f0", "--follow", "flat.wav"}, "apart.wav", 1, "6", "high.wav");
    EXPECT_NE(apart.transcript.find("yammo: flat.wav: has no word in a class that high.wav has a word in"),
              std::string::npos)
        << apart.transcript;
    // Calls run_yammo directly, without -o or --json, so that --report is the only option naming
    // the followed file.
    const auto record =
        run_yammo(dir.path(), "", {"--follow", "other.wav", "--report", "other.wav", "tones.wav"});
    EXPECT_EQ(record.status, 1);
    EXPECT_NE(record.err.find("other.wav: is --follow's recording; --report must name another"),
              std::string::npos)
        << record.err;
    EXPECT_TRUE(read_bytes(dir.file("other.wav")) == followed);
}

} // namespace
