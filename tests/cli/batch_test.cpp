#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

class Batch : public testing::Test {
  protected:
    void SetUp() override { write_wav(dir.file("tones.wav"), tone_recording()); }
    scratch_dir dir;
};

TEST_F(Batch, PrintsTheRunWithoutTheDialogueAndEndsWithWhereTheOutputWent) {
    const auto r = run_yammo(dir.path(), "", {"-s", "2", "-p", "--seed", "9", "tones.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("reading in .wav file...done.\nparsing sample, locating words...done.\n"))
        << r.out;
    EXPECT_EQ(r.out.find("File name"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(r.out, std::regex("Saving \\.wav file\\.\\.\\.done\\.\nwrote tones_out\\.wav: "
                                            "[0-9]+\\.[0-9]{2} s, seed 9\n$")))
        << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("tones_out.wav")));
}

TEST_F(Batch, TheSameSeedRepeatsTheRunByteForByteAndAnotherSeedDoesNot) {
    const auto run = [&](const char* seed, const char* output) {
        const auto r =
            run_yammo(dir.path(), "", {"-s", "20", "-p", "--seed", seed, "-o", output, "tones.wav"});
        EXPECT_EQ(r.status, 0) << r.err;
        return std::make_pair(r.out.substr(0, r.out.rfind("wrote")), read_bytes(dir.file(output)));
    };
    const auto first = run("1234", "a.wav");
    const auto again = run("1234", "b.wav");
    const auto other = run("1235", "c.wav");
    EXPECT_EQ(first.first, again.first);
    EXPECT_TRUE(first.second == again.second) << "output files differ";
    EXPECT_NE(first.first, other.first);
    EXPECT_FALSE(first.second == other.second);
}

TEST_F(Batch, QuietPrintsNothingButErrors) {
    const auto ok = run_yammo(dir.path(), "", {"-q", "-s", "1", "tones.wav"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(ok.err, "");
    const auto missing = run_yammo(dir.path(), "", {"-q", "nothing.wav"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "yammo: nothing.wav: cannot open: No such file or directory\n");
}

TEST_F(Batch, NeverWritesOverTheInput) {
    const std::string before = read_bytes(dir.file("tones.wav"));
    for (const char* output : {"tones.wav", "./tones.wav", "../" /* replaced below */}) {
        std::string target = output;
        if (target == "../") {
            target = "../" + dir.path().filename().string() + "/tones.wav";
        }
        SCOPED_TRACE(target);
        const auto r = run_yammo(dir.path(), "", {"-o", target, "tones.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "yammo: " + target + ": is the input file; the output must go elsewhere (see -o)\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(read_bytes(dir.file("tones.wav")) == before);
}

} // namespace
