/*
 * Checks the saved audio against the printed sentences, and the files left by runs that succeed or
 * fail. The main test repeats the analysis in its own process to learn the words, their classes
 * and the pauses, then runs the program on the same recording. It walks through the output pair by
 * pair, letting each printed letter use up one word of that class, so transcript and audio have to
 * agree from the first pair to the last. The other tests cover the output length, an earlier
 * output that must survive a failed run, and recordings in which no word is found.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/pitch_classes.h"
#include "analysis/segmentation.h"
#include "audio/WavFileForIO.h"
#include "support/recordings.h"
#include "support/reference_segmentation.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

sample decode(const std::string& path) {
    sample s;
    WavFileForIO(path).export_sample(s);
    return s;
}

// Whether output, from `at`, holds the first input pair followed by the input's pairs start through end.
bool piece_at(const sample& output, int at, const sample& input, const werd& w) {
    // Both ends of a werd are included, and one pair comes before them: start 100 and end 104 give
    // 5 pairs plus the leading one, 6 in all. take_piece must advance by this same length.
    const int length = w.get_end() - w.get_start() + 2;
    if (at + length > output.getLength()) {
        return false;
    }
    if (output.getLeft(at) != input.getLeft(0) || output.getRight(at) != input.getRight(0)) {
        return false;
    }
    // The last k is end minus start, so the final comparison reads the input at end and the output
    // at the piece's last pair, which the length check above has shown to exist.
    for (int k = 0; k < length - 1; ++k) {
        if (output.getLeft(at + 1 + k) != input.getLeft(w.get_start() + k) ||
            output.getRight(at + 1 + k) != input.getRight(w.get_start() + k)) {
            return false;
        }
    }
    return true;
}

// Consumes one piece from any of the candidates; false when none fits at `at`.
bool take_piece(const sample& output, int& at, const sample& input, const std::vector<werd>& candidates) {
    // The first candidate that fits is taken. When none does, at stays where it was, so the
    // caller's message gives the position at which the output stopped matching.
    for (const werd& w : candidates) {
        if (piece_at(output, at, input, w)) {
            at += w.get_end() - w.get_start() + 2;
            return true;
        }
    }
    return false;
}

TEST(EndToEnd, TheOutputIsExactlyTheSplicedWordsAndPausesOfThePrintedSentences) {
    const sample input = tone_recording();
    // The analysis the program makes, for the stretches that the output must be made of.
    std::vector<werd> words;
    std::vector<werd> pauses;
    bool enough = false;
    sample window;
    int position = 0;
    std::ostringstream ignored;
    // The stages share window, position and the two lists, so their order matters: the classes are
    // assigned after the words are measured, and the pauses are sorted before they are cut into
    // thirds below.
    locate_words(input, window, position, words, ignored);
    locate_pauses(input, window, position, pauses, ignored);
    sort_pauses(pauses, enough, ignored);
    measure_words(input, window, words, ignored);
    assign_classes(words);
    ASSERT_TRUE(enough) << pauses.size() << " pauses";
    std::string classes;
    for (const werd& w : words) {
        classes += w.get_word_class();
    }

    // One answer in upper case and one in lower case, so both spellings are run as well as both
    // choices.
    for (const std::string pauses_key : {"Y", "n"}) {
        SCOPED_TRACE(pauses_key);
        const bool with_pauses = pauses_key == "Y";
        scratch_dir dir;
        write_wav(dir.file("tones.wav"), input);
        const auto r = run_yammo(dir.path(), "tones\n3\n" + pauses_key + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("[start]" + classes + "[end]\nCalculating grammar...done.\n[start]: "),
                  std::string::npos)
            << r.out;
        EXPECT_NE(
            r.out.find("compiling word lists...done.\nstarting new sentence generation...\nSentence #1: "),
            std::string::npos);
        EXPECT_TRUE(r.out.ends_with(".\nSaving .wav file...done.\n"));

        const sample output = decode(dir.file("tones_out.wav"));
        // A lower bound only, since the output is made of whole sentences and may run past the
        // 132300 pairs asked for.
        EXPECT_GE(output.getLength(), 3 * 44100);
        // Integer division throughout. With 30 sorted pauses, third is 10 and from is 990 / 50 =
        // 19, so the short ones are 0 to 9 and the long ones 19 to 28; the second range always
        // ends within the list.
        const std::size_t third = pauses.size() / 3;
        const auto from = static_cast<std::ptrdiff_t>(pauses.size() * 33 / 50);
        const std::vector<werd> short_pauses(pauses.begin(),
                                             pauses.begin() + static_cast<std::ptrdiff_t>(third));
        const std::vector<werd> long_pauses(pauses.begin() + from,
                                            pauses.begin() + from + static_cast<std::ptrdiff_t>(third));
        int at = 0;
        int sentences = 0;
        const std::regex line("Sentence #([0-9]+): ([A-F]+)\\.\n");
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line); it != std::sregex_iterator();
             ++it) {
            ++sentences;
            EXPECT_EQ(std::stoi((*it)[1]), sentences);
            // With pauses, a short one follows each word, the last one included, and then a long
            // one closes the sentence. The line "AB." therefore stands for word A, short, word B,
            // short, long.
            for (char letter : (*it)[2].str()) {
                std::vector<werd> of_class;
                for (const werd& w : words) {
                    if (w.get_word_class() == letter) {
                        of_class.push_back(w);
                    }
                }
                ASSERT_TRUE(take_piece(output, at, input, of_class))
                    << "no word of class " << letter << " at " << at;
                if (with_pauses) {
                    ASSERT_TRUE(take_piece(output, at, input, short_pauses)) << "no short pause at " << at;
                }
            }
            if (with_pauses) {
                ASSERT_TRUE(take_piece(output, at, input, long_pauses)) << "no long pause at " << at;
            }
        }
        EXPECT_GT(sentences, 0);
        // Every piece has moved at forward, so equality here rules out stray pairs after the last
        // sentence.
        EXPECT_EQ(at, output.getLength()) << "the output holds more than the sentences";
    }
}

TEST(EndToEnd, TheLengthAnswerSetsTheOutputLengthAndNoAnswerClobbersAnEarlierOutput) {
    scratch_dir dir;
    write_wav(dir.file("tones.wav"), tone_recording());
    // Both runs save to the same name, so the second replaces the first, and the 3 second output
    // is the one that the failing runs below must leave alone.
    for (const int seconds : {1, 3}) {
        SCOPED_TRACE(seconds);
        const auto r = run_yammo(dir.path(), "tones\n" + std::to_string(seconds) + "\nn\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GE(decode(dir.file("tones_out.wav")).getLength(), seconds * 44100);
    }
    // Answers that are no length are asked again; when no good one comes, nothing is written.
    const std::string earlier = read_bytes(dir.file("tones_out.wav"));
    for (const char* answers : {"abc\n", "-5\n0\n", "3abc\n"}) {
        SCOPED_TRACE(answers);
        const auto r = run_yammo(dir.path(), std::string("tones\n") + answers);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "yammo: standard input ended before the length was given\n");
        // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of two audio files.
        EXPECT_TRUE(read_bytes(dir.file("tones_out.wav")) == earlier);
    }
}

TEST(EndToEnd, ARecordingWithoutWordsIsAnErrorThatSaysWhyAndWritesNothing) {
    struct {
        const char* name;
        // The sign changes at every pair, the fastest crossing a recording can have. At 900 the
        // sound stays under the threshold of 1500; at 9000 it is over it and is turned down for
        // its crossings instead, so each row reaches a different reason.
        int value; // alternating +value and -value from pair to pair
        std::string reason;
    } const cases[] = {
        {"too quiet", 900,
         "nothing in the recording is louder than the threshold 1500; its loudest value is 900 and its noise "
         "floor 900: nothing stands out of the noise"},
        {"loud, but crossing zero like noise", 9000,
         "no stretch of sound lasts longer than 0.33 s between silences, or what is loud crosses zero as "
         "fast "
         "as noise; its loudest value is 9000 and its noise floor 9000: nothing stands out of the noise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        sample hum;
        for (int i = 0; i < 5 * 44100; ++i) {
            hum.add_pair(i % 2 ? c.value : -c.value, 0);
        }
        write_wav(dir.file("hum.wav"), hum);
        const auto r = run_yammo(dir.path(), "hum\n10\ny\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "yammo: warning: hum.wav: it does not sound like speech: its sound never comes and goes "
                  "at the pace of syllables (2 to 8 times a second), so the words found are noise, a tone "
                  "or music\nyammo: hum.wav: no word found: " +
                      c.reason + "\n");
        // The transcript still shows the empty sentence structure, so the failure comes after the
        // analysis and before any file is made.
        EXPECT_NE(r.out.find("[start][end]\n"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir.file("hum_out.wav")));
    }
}

} // namespace
