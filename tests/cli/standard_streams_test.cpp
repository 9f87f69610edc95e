/*
 * Runs the program with its input, output or transcript on pipes, FIFOs, redirected files and odd
 * descriptors, and compares the bytes with those of a plain run between two files. The fixture
 * makes that reference before each test, in a scratch folder the test then shares. run_yammo takes
 * the folder, the text for standard input, the arguments and, where needed, a function that
 * rearranges the child's descriptors, environment or signals. The later tests cover refused inputs
 * and readers that have gone, where what is left on disk matters as much as the status.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// The comparison holds only while a test repeats the options that shape the audio: -s 3, -p and
// --seed 6. A run with another seed or threshold needs a reference of its own, as the lossy codecs
// below have.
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

    // A file as standard input (yammo - < tones.wav) is read as the file it is, seeking where it likes.
    const std::string tones = dir.file("tones.wav");
    // Standard input is given as empty text here, then replaced in the child by the open file.
    // Descriptor 0 is thus a regular file that can seek, not a pipe.
    const auto redirected =
        run_yammo(dir.path(), "", {"-q", "-s", "3", "-p", "--seed", "6", "-o", "redirected.wav", "-"}, [&] {
            const int fd = ::open(tones.c_str(), O_RDONLY);
            ::dup2(fd, 0);
            ::close(fd);
        });
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_TRUE(read_bytes(dir.file("redirected.wav")) == expected);

    ASSERT_EQ(::mkfifo(dir.file("fifo.wav").c_str(), 0644), 0);
    // Opening a FIFO for writing blocks until someone opens it for reading, so the writer needs
    // its own thread; on this one it would wait for a program not yet started. get() joins it
    // after the run and passes on anything it threw.
    auto writer = std::async(std::launch::async,
                             [&] { write_bytes(dir.file("fifo.wav"), read_bytes(dir.file("tones.wav"))); });
    const auto fifo =
        run_yammo(dir.path(), "", {"-q", "-s", "3", "-p", "--seed", "6", "-o", "fifo_out.wav", "fifo.wav"});
    writer.get();
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_TRUE(read_bytes(dir.file("fifo_out.wav")) == expected);

    // Without -o the output is named after the input, as tones.wav gives tones_out.wav; "-" offers
    // no name to build on.
    const auto unnamed = run_yammo(dir.path(), read_bytes(dir.file("tones.wav")), {"-"});
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_EQ(unnamed.err,
              "yammo: reading standard input, the output needs a name: give -o FILE, or -o - for "
              "standard output\n");
}

TEST_F(StandardStreams, EveryContainerOnAPipeGivesTheFilesOutput) {
    const std::string wav = read_bytes(dir.file("tones.wav"));
    // With the chunk's id at bytes 36 to 39, its size field is bytes 40 to 43 and the audio starts
    // at 44. with_data_size and the cut-off case below both rest on this layout.
    ASSERT_EQ(wav.substr(36, 4), "data");
    const auto with_data_size = [&](std::uint32_t size) {
        std::string bytes = wav;
        for (int k = 0; k < 4; ++k) {
            // The shift binds tighter than the mask, so byte k gets bits 8k to 8k+7, lowest byte
            // first as RIFF wants: a size of 0x0102 would be stored as 02 01 00 00.
            bytes[40 + k] = static_cast<char>(size >> (8 * k) & 0xFF);
        }
        return bytes;
    };
    // Writes the test recording through libsndfile in the given format and returns the file's
    // bytes. Each call overwrites the same scratch file, so only the returned bytes last. The rate
    // is merely declared, with no resampling: Opus is asked for at 48000 because it does not take
    // 44100.
    const auto in_container = [&](int format, int rate = 44100) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = format;
        const std::string path = dir.file("converted");
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        const sample pairs = tone_recording();
        std::vector<short> values;
        for (int i = 0; i < pairs.getLength(); ++i) {
            values.push_back(static_cast<short>(pairs.getLeft(i)));
            values.push_back(static_cast<short>(pairs.getRight(i)));
        }
        // Floats are expected between -1.0 and 1.0, hence the division below: -32768 becomes -1.0
        // and 16384 becomes 0.5.
        std::vector<float> floats(values.begin(), values.end());
        for (float& f : floats) {
            f /= 32768.0F; // libsndfile 1.2.0 distorts MP3 written from 16-bit values; floats come out right
        }
        // The count is in frames, one left and right pair each, not in single values. Closing the
        // file completes its header and flushes it, so the bytes are read back only after that.
        sf_writef_float(file, floats.data(), pairs.getLength());
        sf_close(file);
        return read_bytes(path);
    };
    const std::string aiff = in_container(SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // A writer that cannot seek back leaves the data size 0 or 0xFFFFFFFF: the stream's end ends it.
        {"WAV, data size unknown", with_data_size(0xFFFFFFFF)},
        {"WAV, data size 0", with_data_size(0)},
        {"FLAC", in_container(SF_FORMAT_FLAC | SF_FORMAT_PCM_16)},
        {"AIFF", aiff},
        {"CAF", in_container(SF_FORMAT_CAF | SF_FORMAT_PCM_16)},
        {"W64", in_container(SF_FORMAT_W64 | SF_FORMAT_PCM_16)},
    };
    // Copies go to $TMPDIR, and none is left there.
    std::filesystem::create_directory(dir.file("tmp"));
    const std::string tmp = dir.file("tmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r =
            run_yammo(dir.path(), c.bytes, {"-q", "-s", "3", "-p", "--seed", "6", "-o", "piped.wav", "-"},
                      [&] { ::setenv("TMPDIR", tmp.c_str(), 1); });
        EXPECT_EQ(r.status, 0) << r.err;
        // An unknown size on a pipe is normal and must bring no warning, unlike the truncated data
        // chunk at the end of this test.
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(read_bytes(dir.file("piped.wav")) == expected);
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
    }
    // AIFF from a pipe goes through a temporary copy, so a TMPDIR that does not exist must stop
    // the run before any output appears.
    const auto no_room = run_yammo(dir.path(), aiff, {"-q", "-s", "3", "-o", "no_room.wav", "-"},
                                   [] { ::setenv("TMPDIR", "/nonexistent", 1); });
    EXPECT_EQ(no_room.status, 1);
    EXPECT_EQ(no_room.err,
              "yammo: -: cannot make a temporary copy in /nonexistent: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("no_room.wav")));
    // The lossy codecs, each copied before it is read: from the pipe as from the file. The MP3's tags
    // come before any audio and fill more than the stream's first bytes kept.
    const std::size_t padding = 200000;
    // An ID3v2 header is ten bytes: "ID3", two version bytes, a flags byte and four size bytes.
    // The zeros are appended as a counted string because a literal would end at the first of them.
    std::string tagged = "ID3\x03";
    tagged += std::string(2, '\0');
    // For 200000 the four bytes are 0, 12, 26 and 64, since 12 * 16384 + 26 * 128 + 64 = 200000.
    // The top bit of each stays clear. The size leaves out the ten header bytes, so the MP3 audio
    // starts at byte 200010.
    for (const int shift : {21, 14, 7, 0}) { // the tag's size, 7 bits a byte
        tagged += static_cast<char>(padding >> shift & 0x7F);
    }
    tagged += std::string(padding, '\0') + in_container(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100);
    const struct {
        const char* name;
        std::string bytes;
    } lossy[] = {
        {"tagged.mp3", tagged},
        {"tones.ogg", in_container(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100)},
        {"tones.opus", in_container(SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000)},
    };
    // Lossy decoding does not give back the original samples, so each codec is compared with its
    // own run from a file instead of with the fixture's reference.
    for (const auto& c : lossy) {
        SCOPED_TRACE(c.name);
        write_bytes(dir.file(c.name), c.bytes);
        const std::vector<std::string> args{"-q", "-s", "3", "-p", "--seed", "6", "-t", "auto", "-o"};
        // args ends in -o, so the output has to come first and the input after it. The list is
        // copied because both runs start from the same one.
        auto with = [&](const char* output, const char* input) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {output, input});
            return a;
        };
        const auto file = run_yammo(dir.path(), "", with("lossy_file.wav", c.name));
        ASSERT_EQ(file.status, 0) << file.err;
        const auto piped = run_yammo(dir.path(), c.bytes, with("lossy_piped.wav", "-"));
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_TRUE(read_bytes(dir.file("lossy_piped.wav")) == read_bytes(dir.file("lossy_file.wav")));
    }

    // A WAV whose data chunk ends before its stated size: what came, and the file's own warning.
    const auto cut = run_yammo(dir.path(), wav.substr(0, wav.size() - 4000),
                               {"-q", "-s", "3", "-p", "--seed", "6", "-o", "cut.wav", "-"});
    EXPECT_EQ(cut.status, 0) << cut.err;
    // Dropping 4000 bytes leaves the header's claim at size - 44, while the data really present is
    // size - 44 - 4000 = size - 4044.
    EXPECT_EQ(cut.err, "yammo: warning: -: data chunk claims " + std::to_string(wav.size() - 44) +
                           " bytes but the file holds " + std::to_string(wav.size() - 4044) +
                           "; reading what is there\n");
}

TEST_F(StandardStreams, AnInputThatIsNoRecordingSaysWhatItIsAndStopsAtOnce) {
    // Opened here and inherited by the child, which puts it in place of standard input. It has to
    // stay open until the last case has run. O_DIRECTORY makes the open fail on anything but a
    // folder.
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const struct {
        const char* name;
        std::vector<std::string> args;
        // Runs in the child before the program does; an empty one leaves the child as it is.
        std::function<void()> in_child;
        std::string error;
    } cases[] = {
        {"empty", {"-"}, {}, "yammo: -: is empty\n"},
        {"closed", {"-"}, [] { ::close(0); }, "yammo: -: standard input is closed\n"},
        {"a folder",
         {"-"},
         [folder] { ::dup2(folder, 0); },
         "yammo: -: standard input is a folder, not a WAV file\n"},
        // An endless device is refused from its first bytes, well before it could fill the memory.
        {"/dev/zero",
         {"/dev/zero"},
         {},
         "yammo: /dev/zero: not a recording yammo can read (WAV, FLAC, MP3, Ogg, Opus, AIFF, CAF, W64 and "
         "RF64 are); convert it to WAV or FLAC first, for example with ffmpeg -i or sox\n"},
    };
    // Refused at once: a reading that went on would hold far more than this, and is stopped here.
    const std::size_t most = memory_bound(std::size_t{256} << 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"-s", "2", "-o", "out.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_yammo(dir.path(), "", args, c.in_child, most);
        EXPECT_LT(r.peak_bytes, most);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
    }
    ::close(folder);
}

TEST_F(StandardStreams, TheOutputGoesToStandardOutputAndTheTranscriptToStandardError) {
    // With the audio on standard output, one transcript line there would corrupt the WAV.
    // Comparing r.out as a whole shows that nothing else was mixed in, and the checks on r.err
    // show where the transcript went.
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

    // Only the JSON takes standard output here, so the audio goes to the default name,
    // tones_out.wav. The JSON has to begin at the very first byte for another program to parse it.
    const auto json = run_yammo(dir.path(), "", {"-s", "3", "-p", "--seed", "6", "--json", "-", "tones.wav"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(json.out.starts_with("{\n  \"input\"")) << json.out.substr(0, 80);
    EXPECT_TRUE(read_bytes(dir.file("tones_out.wav")) == expected);

    // Two outputs on one stream would run into each other, so the second is refused by name.
    const auto twice = run_yammo(dir.path(), "", {"-o", "-", "--report", "-", "tones.wav"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, "yammo: -: is the output already; --report must name another\n");
}

// Standard output a pipe that nobody reads (yammo ... | head -n1, once head has gone), and SIGPIPE as a
// shell leaves it, whatever the test's own.
void with_no_reader() {
    // With the read end closed no reader exists, so a write to descriptor 1 raises SIGPIPE, or
    // fails with EPIPE in a program that ignores the signal. Dispositions of default and ignore
    // both survive exec, which is why the default is set here and not left to whatever was
    // inherited.
    int p[2];
    if (::pipe(p) == 0) {
        ::close(p[0]);
        ::dup2(p[1], 1);
        ::close(p[1]);
    }
    std::signal(SIGPIPE, SIG_DFL);
}

TEST_F(StandardStreams, ATranscriptWhoseReaderHasGoneIsDroppedWithAWarningAndTheFilesStillWritten) {
    const std::string warning =
        "yammo: warning: standard output: its reader has gone; the rest of the transcript was dropped\n";
    const auto single = run_yammo(
        dir.path(), "", {"-s", "3", "-p", "--seed", "6", "-o", "cut.wav", "tones.wav"}, with_no_reader);
    EXPECT_EQ(single.status, 0) << single.err;
    // An exact match: the warning comes once, however many transcript lines are lost, and nothing
    // else reaches standard error.
    EXPECT_EQ(single.err, warning);
    EXPECT_TRUE(read_bytes(dir.file("cut.wav")) == expected);

    const auto corpus = run_yammo(dir.path(), "",
                                  {"-s", "3", "-p", "--seed", "6", "--index", "index", "--json",
                                   "corpus.json", "-o", "corpus.wav", "tones.wav"},
                                  with_no_reader);
    EXPECT_EQ(corpus.status, 0) << corpus.err;
    EXPECT_EQ(corpus.err, warning);
    // More than the 44 bytes of a bare header, so there is audio in it. The fixture's reference
    // does not apply to this run, which has other options.
    EXPECT_GT(read_bytes(dir.file("corpus.wav")).size(), 44U);
    EXPECT_TRUE(read_bytes(dir.file("corpus.json")).starts_with("{"));
    EXPECT_FALSE(std::filesystem::is_empty(dir.file("index")));
}

// A lost transcript costs only a warning, but here the lost stream is the audio itself. The run
// must then die of the signal without a message, and the JSON that was asked for must not be left
// behind, nor a temporary file.
TEST_F(StandardStreams, AnOutputWhoseReaderHasGoneEndsTheRunAsAPipesWriterEndsLeavingNoOtherFile) {
    const auto r = run_yammo(dir.path(), "",
                             {"-s", "3", "-p", "--seed", "6", "--json", "run.json", "-o", "-", "tones.wav"},
                             with_no_reader);
    EXPECT_EQ(r.status, -1); // by SIGPIPE
    EXPECT_EQ(r.err.find("yammo:"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("run.json")));
    EXPECT_FALSE(temporary_file_left(dir.path()));
}

} // namespace
