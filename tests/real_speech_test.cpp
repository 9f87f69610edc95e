/*
 * Has a paragraph spoken into a wav file, runs the program on it, and checks the steps it prints
 * and how many words it finds. The count is held to a range, since it depends on where the voice
 * pauses.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/espeak_file.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

const char* chatter = "Good morning, and welcome back to the show. Today we are talking about the weather, "
                      "the traffic on the bridge, and why nobody ever calls in before nine. Stay with us, "
                      "the phones are open, and the coffee is still hot.";

TEST(RealSpeech, ASpokenParagraphIsCutIntoAPlausibleNumberOfWords) {
    scratch_dir dir;
    if (!speak_to_file(dir.file("talk.wav"), chatter)) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    const auto r = run_yammo(dir.path(), "talk\n5\nn\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("reading in .wav file...done.\n"
                         "parsing sample, locating words...done.\n"
                         "parsing sample, locating pauses between words...done.\n"
                         "sorting...done.\n"
                         "calculating frequencies of words...done.\n"
                         "Sentence structure:\n"),
              std::string::npos)
        << r.out;
    // The group holds one letter for each word, so its length is the word count: [start]ABCA[end]
    // gives 4. An empty structure matches too, and is caught by the lower bound.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\\[start\\]([A-F]*)\\[end\\]"))) << r.out;
    // 40 spoken words, run together into phrases where the voice does not pause.
    EXPECT_GE(m[1].length(), 6);
    EXPECT_LE(m[1].length(), 45);
}

} // namespace
