#include <gtest/gtest.h>

#include <future>
#include <string>

#include <sys/stat.h>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

class StandardStreams : public testing::Test {
  protected:
    void SetUp() override {
        write_wav(dir.file("tones.wav"), tone_recording());
        const auto r =
            run_yammo(dir.path(), "", {"-q", "-s", "3", "-p", "--seed", "6", "-o", "file.wav", "tones.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        expected = read_bytes(dir.file("file.wav"));
    }
    scratch_dir dir;
    std::string expected; // the output of the same run between two files
};

TEST_F(StandardStreams, TheRecordingComesFromStandardInputOrAFifo) {
    const auto piped = run_yammo(dir.path(), read_bytes(dir.file("tones.wav")),
                                 {"-q", "-s", "3", "-p", "--seed", "6", "-o", "piped.wav", "-"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(read_bytes(dir.file("piped.wav")) == expected);

    ASSERT_EQ(::mkfifo(dir.file("fifo.wav").c_str(), 0644), 0);
    auto writer = std::async(std::launch::async,
                             [&] { write_bytes(dir.file("fifo.wav"), read_bytes(dir.file("tones.wav"))); });
    const auto fifo =
        run_yammo(dir.path(), "", {"-q", "-s", "3", "-p", "--seed", "6", "-o", "fifo_out.wav", "fifo.wav"});
    writer.get();
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_TRUE(read_bytes(dir.file("fifo_out.wav")) == expected);

    const auto unnamed = run_yammo(dir.path(), read_bytes(dir.file("tones.wav")), {"-"});
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_EQ(unnamed.err,
              "yammo: reading standard input, the output needs a name: give -o FILE, or -o - for "
              "standard output\n");
}

TEST_F(StandardStreams, TheOutputGoesToStandardOutputAndTheTranscriptToStandardError) {
    for (const std::string target : {"-", "/dev/stdout"}) { // a pipe either way
        SCOPED_TRACE(target);
        const auto r = run_yammo(dir.path(), "", {"-s", "3", "-p", "--seed", "6", "-o", target, "tones.wav"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == expected);
        EXPECT_TRUE(r.err.starts_with("reading in .wav file...done.\n")) << r.err;
        EXPECT_NE(r.err.find("wrote " + target + ": "), std::string::npos);
    }

    const auto both = run_yammo(dir.path(), read_bytes(dir.file("tones.wav")),
                                {"-q", "-s", "3", "-p", "--seed", "6", "-o", "-", "-"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_TRUE(both.out == expected);

    const auto json = run_yammo(dir.path(), "", {"-s", "3", "-p", "--seed", "6", "--json", "-", "tones.wav"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(json.out.starts_with("{\n  \"input\"")) << json.out.substr(0, 80);
    EXPECT_TRUE(read_bytes(dir.file("tones_out.wav")) == expected);

    const auto twice = run_yammo(dir.path(), "", {"-o", "-", "--report", "-", "tones.wav"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, "yammo: -: is the output already; --report must name another\n");
}

} // namespace
