#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/source.h"
#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    }
    return v;
}

// Whether sox takes the file at `path` as WAV and reads its audio to the end.
bool sox_decodes(const std::string& path) {
    return std::system(("sox -q -t wav '" + path + "' -n 2>/dev/null").c_str()) == 0;
}

// The seconds of audio ffmpeg decodes from the file at `path`.
double ffmpeg_seconds(const std::string& path) {
    FILE* p =
        ::popen(("ffmpeg -v error -i '" + path + "' -f s16le -ac 2 -ar 44100 - 2>/dev/null").c_str(), "r");
    std::size_t bytes = 0;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
        bytes += n;
    }
    ::pclose(p);
    return static_cast<double>(bytes) / 4 / 44100;
}

// A running yammo whose standard output is a pipe the test reads; standard error is kept in a file.
struct piped_yammo {
    pid_t pid = -1;
    int from = -1;

    piped_yammo(const scratch_dir& dir, const std::vector<std::string>& args) {
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        const std::string err = dir.file("stderr.txt");
        pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ::dup2(p[1], 1);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(e, 2);
            ::close(p[0]);
            ::close(p[1]);
            exec_yammo(dir.path().string(), args);
        }
        ::close(p[1]);
        from = p[0];
    }
    // Up to `n` bytes, fewer only at the end of the stream.
    std::string read(std::size_t n) const {
        std::string got;
        char buf[65536];
        while (got.size() < n) {
            const ssize_t r = ::read(from, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0) {
                break;
            }
            got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
    }
    int close_and_wait() {
        if (from >= 0) {
            ::close(from);
            from = -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

class Endless : public testing::Test {
  protected:
    void SetUp() override {
        write_wav(dir.file("tones.wav"), tone_recording());
        const auto r = run_yammo(dir.path(), "",
                                 {"-q", "-s", "20", "-p", "--seed", "6", "-o", "plain.wav", "tones.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        plain = read_bytes(dir.file("plain.wav"));
    }
    scratch_dir dir;
    std::string plain; // twenty seconds of the same seed, made the usual way
};

TEST_F(Endless, WithSecondsItWritesTheBytesOfTheSameRunWithoutItAndNeverOverAFile) {
    const auto r =
        run_yammo(dir.path(), "",
                  {"-q", "--endless", "-s", "20", "-p", "--seed", "6", "-o", "endless.wav", "tones.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_bytes(dir.file("endless.wav")) == plain);

    // Written under its name as it goes, it cannot replace a file in one step at the end: it refuses.
    const auto again = run_yammo(dir.path(), "", {"-q", "--endless", "-o", "plain.wav", "tones.wav"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("plain.wav: exists already"), std::string::npos) << again.err;
    EXPECT_TRUE(read_bytes(dir.file("plain.wav")) == plain);
}

// The samples of a file, as libsndfile decodes them, and its rate and channels.
std::vector<short> decoded(const std::string& path, SF_INFO& info) {
    info = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    std::vector<short> samples(static_cast<std::size_t>(f == nullptr ? 0 : info.frames * info.channels));
    if (f != nullptr) {
        EXPECT_EQ(sf_readf_short(f, samples.data(), info.frames), info.frames);
        sf_close(f);
    }
    return samples;
}

// Sentence by sentence, the room tone, the rate and the channels are made as for the whole output.
TEST_F(Endless, AtAnotherRateAndInMonoItHoldsTheSamplesOfTheSameRunWithoutIt) {
    const std::vector<std::string> options{"-q",          "-s",     "10",    "-p",         "--seed", "6",
                                           "--room-tone", "--rate", "22050", "--channels", "1"};
    for (const bool endless : {false, true}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-o", endless ? "endless.flac" : "whole.flac", "tones.wav"});
        if (endless) {
            args.insert(args.begin(), "--endless");
        }
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    SF_INFO whole_info{};
    SF_INFO endless_info{};
    const std::vector<short> whole = decoded(dir.file("whole.flac"), whole_info);
    const std::vector<short> endless = decoded(dir.file("endless.flac"), endless_info);
    EXPECT_EQ(endless_info.samplerate, 22050);
    EXPECT_EQ(endless_info.channels, 1);
    EXPECT_GT(whole.size(), 10U * 22050);
    EXPECT_TRUE(endless == whole);
}

TEST_F(Endless, AReaderThatClosesThePipeEndsTheRunSilentlyWithStatusZero) {
    piped_yammo y(dir, {"-q", "--endless", "-p", "--seed", "6", "-o", "-", "tones.wav"});
    // Past the twenty seconds made the usual way: the stream goes on where a run of -s 20 stopped.
    const std::string got = y.read(plain.size() + 400000);
    EXPECT_EQ(y.close_and_wait(), 0);
    EXPECT_EQ(read_bytes(dir.file("stderr.txt")), "");
    ASSERT_EQ(got.size(), plain.size() + 400000);
    EXPECT_EQ(u32_at(got, 4), 0xFFFFFFFFU); // the sizes a stream of unknown length gives
    EXPECT_EQ(u32_at(got, 40), 0xFFFFFFFFU);
    EXPECT_TRUE(got.compare(44, plain.size() - 44, plain, 44) == 0); // the same seed, the same sentences
    write_bytes(dir.file("read.wav"), got.substr(0, got.size() - got.size() % 4));
    EXPECT_TRUE(sox_decodes(dir.file("read.wav")));
    // Kept as a file, the stream reads back whole, with the one repair its open-ended size calls for.
    sample pairs;
    EXPECT_EQ(read_recording_pairs(dir.file("read.wav"), pairs).warnings.size(), 1U);
    EXPECT_EQ(pairs.getLength(), static_cast<int>((got.size() - 44) / 4));

    // Without -q, only the transcript comes: no message of a failure.
    piped_yammo talking(dir, {"--endless", "-p", "--seed", "6", "-o", "-", "tones.wav"});
    talking.read(100000);
    EXPECT_EQ(talking.close_and_wait(), 0);
    const std::string err = read_bytes(dir.file("stderr.txt"));
    EXPECT_NE(err.find("Sentence #1"), std::string::npos);
    EXPECT_EQ(err.find("yammo:"), std::string::npos) << err;
}

TEST_F(Endless, SigtermOrSigintLeavesAFileAsLongAsItsHeaderSays) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const std::string name = "stopped" + std::to_string(sig) + ".wav";
        std::error_code ignored;
        // Paced, so that the signal comes in the middle of the run.
        const pid_t pid = start_yammo(
            dir.path().string(), {"--endless", "--realtime", "-p", "--seed", "6", "-o", name, "tones.wav"});
        // Once the stream is past its lead ahead of the clock, however long the analysis took.
        const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto size = [&] {
            const auto bytes = std::filesystem::file_size(dir.file(name), ignored);
            return ignored ? 0 : bytes;
        };
        while (size() < 44 + 6 * 44100 && std::chrono::steady_clock::now() < given_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string file = read_bytes(dir.file(name));
        ASSERT_GT(file.size(), 44 + 4 * 44100U); // the lead ahead of the clock at least
        EXPECT_EQ(u32_at(file, 4), file.size() - 8);
        EXPECT_EQ(u32_at(file, 40), file.size() - 44);
        EXPECT_TRUE(sox_decodes(dir.file(name)));
        ASSERT_LT(file.size(), plain.size());
        EXPECT_TRUE(file.compare(44, file.size() - 44, plain, 44, file.size() - 44) == 0);
    }
}

TEST_F(Endless, RealtimeKeepsTheStreamWithinItsBoundsOfTheClock) {
    piped_yammo y(dir, {"-q", "--endless", "--realtime", "-p", "--seed", "6", "-o", "-", "tones.wav"});
    std::string header = y.read(44);
    ASSERT_EQ(header.size(), 44U);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t pairs = 0;
    double most_ahead = -1e9;
    double most_behind = -1e9;
    // The audio read against the clock from the first byte: never more than 2 s ahead, 0.5 s behind.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) {
        const std::string got = y.read(4410 * 4);
        ASSERT_FALSE(got.empty());
        pairs += static_cast<std::int64_t>(got.size() / 4);
        const double clock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double audio = static_cast<double>(pairs) / 44100;
        most_ahead = std::max(most_ahead, audio - clock);
        most_behind = std::max(most_behind, clock - audio);
    }
    EXPECT_EQ(y.close_and_wait(), 0);
    EXPECT_LE(most_ahead, 2.0);
    EXPECT_LE(most_behind, 0.5);
}

TEST_F(Endless, EveryOtherFormatGoesThroughAPipeAsItIsMadeAndToAFileWithItsHeaderRight) {
    for (const std::string format : {"flac", "ogg", "opus", "mp3"}) {
        SCOPED_TRACE(format);
        const auto piped = run_yammo(
            dir.path(), "",
            {"-q", "--endless", "-s", "3", "--seed", "6", "--format", format, "-o", "-", "tones.wav"});
        ASSERT_EQ(piped.status, 0) << piped.err;
        write_bytes(dir.file("piped." + format), piped.out);
        const auto r =
            run_yammo(dir.path(), "",
                      {"-q", "--endless", "-s", "3", "--seed", "6", "-o", "file." + format, "tones.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        // A stream's headers cannot be brought up to date at its end: ffmpeg, which a streaming server
        // would feed it to, decodes it; the file has its headers right, and libsndfile reads it through.
        EXPECT_GE(ffmpeg_seconds(dir.file("piped." + format)), 2.9);
        SF_INFO info{};
        SNDFILE* f = sf_open(dir.file("file." + format).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<float> frames(2 * 4096);
        sf_count_t read = 0;
        for (sf_count_t n; (n = sf_readf_float(f, frames.data(), 4096)) > 0;) {
            read += n;
        }
        sf_close(f);
        EXPECT_GE(static_cast<double>(read) / info.samplerate, 2.9); // a codec's edges aside
    }
}

TEST_F(Endless, WhatNeedsTheWholeOutputIsRefused) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--endless", "--json", "run.json"},
         "--json needs the whole output, and an --endless one has no end"},
        {{"--endless", "--report", "r.html"}, "--report needs the whole output"},
        {{"--endless", "--loudness", "-16"}, "--loudness needs the whole output"},
        {{"--endless", "--format", "aiff", "-o", "-"}, "AIFF does not"},
        {{"--endless", "--format", "aiff"}, "AIFF does not"}, // the output named beside the input
        {{"--realtime", "-o", "-"}, "--realtime paces an --endless output"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("tones.wav");
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
