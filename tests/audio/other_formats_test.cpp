/*
 * Runs the whole yammo program on one synthetic tone recording, stored in many containers and
 * codecs, and judges it by exit status, messages and the files it writes. Each test starts from a
 * folder holding just tones.wav, encodes the same pairs through libsndfile or ffmpeg, sometimes
 * patches or shortens the bytes, and then starts the program on the result. Because the seed is
 * fixed where outputs are compared, equal input pairs must give equal output, so a run from the
 * plain WAV serves as the reference. Lossy formats are held to tolerances instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/sndfile_writer.h"

using namespace yammo;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees files another one wrote. A test
// that counts the folder's entries relies on SetUp leaving exactly one file there.
class OtherFormats : public testing::Test {
  protected:
    void SetUp() override { write_wav(dir.file("tones.wav"), recording); }
    // Seed, length and the other options stay the same between calls, so two results differ only
    // through the input, the output's format or the threshold. The threshold is text because it
    // may be a number or "auto".
    program_result run(const std::string& input, const std::string& output, const char* threshold = "1500") {
        return run_yammo(dir.path(), "",
                         {"-s", "3", "-p", "--seed", "7", "-t", threshold, "-o", output, input});
    }
    // Takes the count from the program's own transcript. A transcript without that line gives 0,
    // which the caller's lower bound on the reference count then catches.
    static std::size_t words_in(const std::string& transcript) {
        std::smatch m;
        return std::regex_search(transcript, m, std::regex("found ([0-9]+) words")) ? std::stoul(m[1]) : 0;
    }
    // Kept in memory so that every encoded copy is made from the original pairs and not from a
    // file already decoded once.
    sample recording = tone_recording();
    scratch_dir dir;
};

TEST_F(OtherFormats, LosslessContainersGiveTheWavsOutputByteForByte) {
    // The reference must succeed before anything is compared with it, hence ASSERT and not EXPECT.
    ASSERT_EQ(run("tones.wav", "from_wav.wav").status, 0);
    const std::string expected = read_bytes(dir.file("from_wav.wav"));
    const struct {
        const char* name;
        int format;
    } containers[] = {
        {"tones.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"tones.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"tones.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},   {"tones.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
        {"tones.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
    };
    for (const auto& c : containers) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_with_libsndfile(dir.file(c.name), recording, c.format));
        const auto r = run(c.name, "out.wav");
        // out.wav is reused by each container, so the status has to be checked too: a run that
        // failed could leave the previous container's output in place.
        EXPECT_EQ(r.status, 0) << r.err;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole audio files into
        // the log.
        EXPECT_TRUE(read_bytes(dir.file("out.wav")) == expected);
    }
}

TEST_F(OtherFormats, LossyCodecsFindAboutTheSameWords) {
    // The fixture's silences lie just below the fixed bound, where a codec's noise lifts them over it:
    // the adaptive threshold is what a lossy recording wants.
    const auto reference = run("tones.wav", "from_wav.wav", "auto");
    // Held as a double because the tolerance below is a fraction of it.
    const auto words = static_cast<double>(words_in(reference.out));
    // With only a few words a quarter either way would allow less than one word of difference. At
    // 12 words it allows 3, so counts from 9 to 15 pass.
    ASSERT_GT(words, 10);
    const struct {
        const char* name;
        int format;
        // Opus does not support 44100 Hz, so its file is made at 48000 Hz and the program has to
        // convert it back.
        int rate;
    } codecs[] = {
        {"tones.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
        {"tones.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
        {"tones.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
    };
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.name);
        if (!write_with_libsndfile(dir.file(c.name), recording, c.format, c.rate)) {
            // A codec that cannot be written counts as a failure, not a skip, but the remaining
            // codecs are still tried.
            ADD_FAILURE() << "this libsndfile cannot write " << c.name;
            continue;
        }
        const auto r = run(c.name, "out.wav", "auto");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NEAR(static_cast<double>(words_in(r.out)), words, 0.25 * words) << r.out;
    }
}

TEST_F(OtherFormats, ACutOffFileIsReadAsFarAsItGoesWithOneWarningInEveryContainer) {
    const struct {
        const char* name;
        int format;
        int rate;
    } containers[] = {
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100},
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100},
        {"cut.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 44100},
        {"cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 44100},
        {"cut.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44100},
        {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
        {"cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
        {"cut.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
        {"cut.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
    };
    // Counts how often the phrase ends a line of standard error. Stepping one character past each
    // match keeps the search from finding the same one again, and npos ends the loop.
    const auto warnings_in = [](const std::string& err) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = err.find("; reading what is there\n", at)) != std::string::npos;
             ++at) {
            ++n;
        }
        return n;
    };
    for (const auto& c : containers) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_with_libsndfile(dir.file(c.name), recording, c.format, c.rate));
        // The uncut file goes first and must give no warning, which shows that the warning
        // expected later comes from the cut and not from the container.
        const auto whole =
            run_yammo(dir.path(), "", {"-q", "-s", "2", "-t", "auto", "-o", "whole.wav", c.name});
        EXPECT_EQ(whole.status, 0) << whole.err;
        EXPECT_EQ(warnings_in(whole.err), 0U) << whole.err;

        const std::string bytes = read_bytes(dir.file(c.name));
        // Replaces the file with its first six tenths, so 1000 bytes become 600. The start, where
        // the headers identify the format, survives, and the loop below reads the shortened bytes
        // back for the pipe.
        write_bytes(dir.file(c.name), bytes.substr(0, bytes.size() * 6 / 10));
        // From the file and from a pipe alike: what is there, and a warning that says so.
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(piped ? "piped" : "from the file");
            // For the pipe the cut bytes go to standard input and the input is named "-". For the
            // file standard input is empty.
            const auto r =
                run_yammo(dir.path(), piped ? read_bytes(dir.file(c.name)) : "",
                          {"-q", "-s", "2", "-t", "auto", "-o", "cut_out.wav", piped ? "-" : c.name});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(warnings_in(r.err), 1U) << r.err;
            // The warning must name the input as the user gave it, so a piped recording is called
            // "-".
            EXPECT_NE(r.err.find(std::string("yammo: warning: ") + (piped ? "-" : c.name) + ": "),
                      std::string::npos)
                << r.err;
            EXPECT_TRUE(std::filesystem::exists(dir.file("cut_out.wav")));
        }
    }
    // Where nothing at all can be decoded, the file is refused.
    ASSERT_TRUE(write_with_libsndfile(dir.file("header.flac"), recording, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    // 120 bytes keep the 4-byte marker and the 38 bytes of the STREAMINFO block, so the file still
    // presents itself as FLAC although there is no audio to decode.
    write_bytes(dir.file("header.flac"), read_bytes(dir.file("header.flac")).substr(0, 120));
    const auto nothing = run_yammo(dir.path(), "", {"-q", "-s", "2", "-o", "none.wav", "header.flac"});
    // Unlike a cut file with some audio left, this one ends in status 1 and leaves no output
    // behind.
    EXPECT_EQ(nothing.status, 1);
    EXPECT_TRUE(nothing.err.starts_with("yammo: header.flac: ")) << nothing.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.wav")));
}

TEST_F(OtherFormats, EveryContainerHasTheWavReadersFloorOnTheRate) {
    // A ramp of 100 pairs with opposite signs in the two channels. At the 172 Hz used below it
    // lasts about 0.58 seconds, so few pairs are enough even at these rates.
    const sample second = [] {
        sample s;
        for (int i = 0; i < 100; ++i) {
            s.add_pair(i * 100, -i * 100);
        }
        return s;
    }();
    const struct {
        const char* name;
        int format;
        // The highest refused rate here is 172 Hz. The 173 Hz file at the end of the test must not
        // be refused for its rate, so the two together pin the floor exactly.
        int rate;
    } cases[] = {
        {"low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 172},
        {"low.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1},
        {"low.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 100},
        {"low.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 172},
        {"low.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_with_libsndfile(dir.file(c.name), second, c.format, c.rate));
        // The whole message is compared, and the file and the pipe must give the same reason,
        // differing only in the name before it.
        const std::string reason =
            ": a sample rate of " + std::to_string(c.rate) + " Hz, too far from 44100 Hz to convert\n";
        const auto r = run_yammo(dir.path(), "", {"-s", "1", "-o", "low_out.wav", c.name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("yammo: ") + c.name + reason);
        const auto piped =
            run_yammo(dir.path(), read_bytes(dir.file(c.name)), {"-s", "1", "-o", "low_out.wav", "-"});
        EXPECT_EQ(piped.err, "yammo: -" + reason);
        EXPECT_FALSE(std::filesystem::exists(dir.file("low_out.wav")));
    }
    // An AIFF's rate is an 80-bit float, which libsndfile rounds up to 1: the message gives it as it is.
    ASSERT_TRUE(write_with_libsndfile(dir.file("any.aiff"), second, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000));
    const std::string aiff = read_bytes(dir.file("any.aiff"));
    // In an AIFF the COMM chunk has a 4-byte id, a 4-byte size, 2 bytes of channels, 4 of frame
    // count and 2 of sample size before the rate, 16 in all.
    const std::size_t rate_at = aiff.find("COMM") + 16;
    // Also catches a missing COMM: npos plus 16 wraps round to 15, which fails this check.
    ASSERT_GT(rate_at, 16U);
    const struct {
        // Ten raw bytes, as wide as the field they replace. The length is given explicitly because
        // a NUL byte would end an ordinary C string early.
        std::string rate;
        const char* reason;
    } aiff_rates[] = {
        {std::string(10, '\0'), "a sample rate of 0"},
        {std::string("\x3f\xf5\x83\x12\x6e\x97\x8d\x4f\xe0\x00", 10),
         "a sample rate of 0.001 Hz, too far from 44100 Hz to convert"},
    };
    for (const auto& c : aiff_rates) {
        SCOPED_TRACE(c.reason);
        // Patches a fresh copy, so one case does not affect the next. Replacing ten bytes with ten
        // leaves the chunk sizes and later offsets valid.
        write_bytes(dir.file("rate.aiff"), std::string(aiff).replace(rate_at, 10, c.rate));
        EXPECT_EQ(run_yammo(dir.path(), "", {"-s", "1", "-o", "low_out.wav", "rate.aiff"}).err,
                  std::string("yammo: rate.aiff: ") + c.reason + "\n");
    }
    ASSERT_TRUE(
        write_with_libsndfile(dir.file("lowest.flac"), second, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 173));
    // Only a complaint about the rate is looked for, since how a run on so short a recording ends
    // is not the point here.
    EXPECT_EQ(
        run_yammo(dir.path(), "", {"-q", "-s", "1", "-o", "lowest_out.wav", "lowest.flac"}).err.find("rate"),
        std::string::npos);
}

TEST_F(OtherFormats, AFlacOfUndeclaredLengthIsReadToItsEnd) {
    ASSERT_EQ(run("tones.wav", "from_wav.wav").status, 0);
    ASSERT_TRUE(write_with_libsndfile(dir.file("tones.flac"), recording, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    std::string bytes = read_bytes(dir.file("tones.flac"));
    // STREAMINFO's 36-bit total-sample count, from the low half of byte 21 on: 0 is "not known", as an
    // encoder writing to a pipe leaves it.
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    // The high half of byte 21 belongs to the bits-per-sample field and has to survive, so only
    // the low half is cleared. The next line clears the other 32 bits of the count.
    bytes[21] = static_cast<char>(bytes[21] & 0xF0);
    bytes.replace(22, 4, std::string(4, '\0'));
    // And 4 MB of PADDING after STREAMINFO (which a comment block follows): a file much larger than
    // its audio, as a long one is.
    ASSERT_EQ(bytes[4] & 0x80, 0);
    // Offset 42 is the marker's 4 bytes, the block header's 4 and STREAMINFO's 34. The new block's
    // 3-byte length, 0x400000, equals the 4 << 20 zeros that follow it. A length that disagreed
    // would send the reader to the wrong place for the next block.
    bytes.insert(42, std::string("\x01\x40\x00\x00", 4) + std::string(std::size_t{4} << 20, '\0'));
    write_bytes(dir.file("unknown.flac"), bytes);
    // The reading holds about 36 MB. Room made ahead for the length the padded file could plausibly
    // hold, 283 million pairs, would be 1.1 GB once written into: the bound leaves a wide margin both ways.
    const std::size_t most = memory_bound(std::size_t{200} << 20);
    const std::vector<std::string> args{"-s", "3", "-p", "--seed", "7", "-t", "1500", "-o"};
    // The shared options end in -o, so the first string passed in has to be the output's name and
    // the input follows it. The list is taken by value because the options are inserted in front
    // of it.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), args.begin(), args.end());
        return more;
    };
    const auto file = run_yammo(dir.path(), "", with({"from_flac.wav", "unknown.flac"}), {}, most);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_LT(file.peak_bytes, most);
    EXPECT_TRUE(read_bytes(dir.file("from_flac.wav")) == read_bytes(dir.file("from_wav.wav")));
    const auto piped = run_yammo(dir.path(), bytes, with({"piped.wav", "-"}), {}, most);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_LT(piped.peak_bytes, most);
    // An undeclared length is legitimate, so it must not be reported like a file that was cut off.
    EXPECT_EQ(piped.err.find("warning"), std::string::npos) << piped.err;
    EXPECT_TRUE(read_bytes(dir.file("piped.wav")) == read_bytes(dir.file("from_wav.wav")));
}

// Files whose header says other than their bytes hold, and files that are no recording: each is judged by
// what it holds, alone and in a corpus beside tones.wav, and standard error has the program's lines only.
TEST_F(OtherFormats, ADamagedOrOddFileIsJudgedByWhatItHolds) {
    ASSERT_TRUE(write_with_libsndfile(dir.file("tones.flac"), recording, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    // ffmpeg makes this MP3 because the test patches the Info frame it puts first. The path is
    // quoted for the shell, and any non-zero status ends the test.
    ASSERT_EQ(
        std::system(
            ("cd '" + dir.path().string() + "' && ffmpeg -v error -i tones.wav -b:a 128k tones.mp3").c_str()),
        0);
    const std::string flac = read_bytes(dir.file("tones.flac"));
    const std::string mp3 = read_bytes(dir.file("tones.mp3"));
    // Overwrites as many bytes as it is given, so the file keeps its size and everything after the
    // patch stays where it was. The original is untouched because the bytes come in by value.
    const auto patched = [](std::string bytes, std::size_t at, const std::string& with) {
        return bytes.replace(at, with.size(), with);
    };
    // STREAMINFO from byte 8: the block sizes (2 and 2 bytes), the frame sizes (3 and 3), then rate,
    // channels and bits, and the 36-bit total-sample count from the low half of byte 21 on.
    ASSERT_EQ(flac.substr(0, 4), "fLaC");
    // Five bytes that start at byte 21. The first keeps its high half, which belongs to the sample
    // size, and everything in the count becomes 0.
    const std::string no_length = std::string(1, static_cast<char>(flac[21] & 0xF0)) + std::string(4, '\0');
    // The same five bytes with all 36 count bits set: 68719476735 samples at 44100 Hz last 432.8
    // hours, which the expected warning gives as 432. For the MP3 below, 0x05000000 frames of 1152
    // samples come to 608.7 hours, given as 608.
    const std::string longest_length =
        std::string(1, static_cast<char>(flac[21] | 0x0F)) + "\xff\xff\xff\xff";
    // The frame count of the Info frame that ffmpeg puts first, after its tag and flags.
    const std::size_t info = mp3.find("Info");
    // Rejects npos, and also a chance match far into the audio data, which would make the patch
    // hit the wrong bytes.
    ASSERT_LT(info, 1000U);
    const struct {
        const char* name;
        std::string bytes;
        const char* same_as; // the good file whose output it gives, alone and in the corpus; empty: none
        int status;
        // Only the beginning of the message, so a case may leave out a part that depends on the
        // encoder, as the cut MP3 does after "cut off after ".
        std::string error; // on standard error, from the start of a line
    } cases[] = {
        {"no_block_sizes.flac", patched(flac, 8, std::string(4, '\0')), "tones.flac", 0, ""},
        {"no_sizes_or_length.flac", patched(patched(flac, 8, std::string(10, '\0')), 21, no_length),
         "tones.flac", 0, ""},
        {"longest.flac", patched(flac, 21, longest_length), "tones.flac", 0,
         "yammo: warning: longest.flac: its header declares 432 hours of audio, more than its " +
             std::to_string(flac.size()) + " bytes can hold; reading what is there\n"},
        {"longest.mp3", patched(mp3, info + 8, std::string("\x05\x00\x00\x00", 4)), "tones.mp3", 0,
         "yammo: warning: longest.mp3: its header declares 608 hours of audio, more than its " +
             std::to_string(mp3.size()) + " bytes can hold; reading what is there\n"},
        {"cut.mp3", mp3.substr(0, mp3.size() * 6 / 10), "", 0,
         "yammo: warning: cut.mp3: the file is cut off after "},
        {"text.mp3", "hello\n", "", 1,
         "yammo: text.mp3: not a recording yammo can read (WAV, FLAC, MP3, Ogg, Opus, AIFF, CAF, W64 and "
         "RF64 "
         "are); convert it to WAV or FLAC first, for example with ffmpeg -i or sox\n"},
        {"riff.wav", "RIFF\x10", "", 1, "yammo: riff.wav: too short for a WAV file (5 bytes)\n"},
    };
    const auto run_on = [&](std::vector<std::string> inputs, const std::string& output) {
        std::vector<std::string> args{"-s", "3", "-p", "--seed", "7", "-t", "1500", "-o", output};
        args.insert(args.end(), inputs.begin(), inputs.end());
        return run_yammo(dir.path(), "", args);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir.file(c.name), c.bytes);
        const program_result alone = run_on({c.name}, "alone.wav");
        const program_result corpus = run_on({c.name, "tones.wav"}, "corpus.wav");
        for (const program_result* r : {&alone, &corpus}) {
            EXPECT_EQ(r->status, c.status) << r->err;
            // The newline put in front lets the first line match as well. With an empty expected
            // error the search is for a bare newline, which is then found at once.
            EXPECT_NE(("\n" + r->err).find("\n" + c.error), std::string::npos) << r->err;
            std::istringstream lines(r->err);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_TRUE(line.starts_with("yammo: ")) << line; // never a library's own
            }
        }
        // Output exists exactly when the run succeeds. In the corpus this means one refused file
        // stops the whole run, even though tones.wav beside it is good.
        EXPECT_EQ(std::filesystem::exists(dir.file("alone.wav")), c.status == 0);
        EXPECT_EQ(std::filesystem::exists(dir.file("corpus.wav")), c.status == 0);
        // The cut MP3 and the refused files have no good twin to be compared with.
        if (*c.same_as != '\0') {
            ASSERT_EQ(run_on({c.same_as}, "good_alone.wav").status, 0);
            ASSERT_EQ(run_on({c.same_as, "tones.wav"}, "good_corpus.wav").status, 0);
            EXPECT_TRUE(read_bytes(dir.file("alone.wav")) == read_bytes(dir.file("good_alone.wav")));
            EXPECT_TRUE(read_bytes(dir.file("corpus.wav")) == read_bytes(dir.file("good_corpus.wav")));
        }
        // The next case must not find these files, or its existence checks would pass or fail on
        // old output. Removing a file that was never written is no error.
        std::filesystem::remove(dir.file("alone.wav"));
        std::filesystem::remove(dir.file("corpus.wav"));
    }
}

// The samples of any file libsndfile reads, as 16-bit values.
std::vector<short> samples_of(const std::string& path) {
    // libsndfile wants the format field to be 0 when it opens a file for reading, which the empty
    // braces ensure.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<short> values;
    if (file == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return values;
    }
    // One frame holds a value for each channel, so the buffer needs frames times channels, while
    // sf_readf_short below counts in frames. The result is interleaved.
    values.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(file, values.data(), info.frames);
    sf_close(file);
    return values;
}

TEST_F(OtherFormats, TheOutputTakesTheFormatItsNameOrFormatAsksFor) {
    ASSERT_EQ(run("tones.wav", "out.wav").status, 0);
    const std::vector<short> wav = samples_of(dir.file("out.wav"));
    // The last name also checks that an extension is recognised in capitals and in its short form.
    for (const char* lossless : {"out.flac", "out.aiff", "out.AIF"}) {
        SCOPED_TRACE(lossless);
        ASSERT_EQ(run("tones.wav", lossless).status, 0);
        // Decoded samples are compared, not bytes, since the containers' headers differ.
        EXPECT_EQ(samples_of(dir.file(lossless)), wav); // every sample
    }
    const struct {
        const char* name;
        // Used to bring a file's length to 44100 Hz before comparing: 96000 values at 48000 Hz
        // count as 88200.
        double rate; // the file's own, against the output's 44100
    } lossy[] = {{"out.ogg", 44100}, {"out.mp3", 44100}, {"out.opus", 48000}};
    for (const auto& c : lossy) {
        SCOPED_TRACE(c.name);
        const auto r = run("tones.wav", c.name);
        ASSERT_EQ(r.status, 0) << r.err;
        // The encoder's delay and padding make the file a little longer, never shorter.
        const auto n = static_cast<double>(samples_of(dir.file(c.name)).size()) * 44100 / c.rate;
        EXPECT_GE(n, 0.999 * static_cast<double>(wav.size()));
        EXPECT_LE(n, 1.02 * static_cast<double>(wav.size()));
    }
    // The same settings as run(), but written to standard output in the format asked for. What
    // arrives there must be the very bytes of out.flac.
    const auto piped = run_yammo(
        dir.path(), "",
        {"-q", "-s", "3", "-p", "--seed", "7", "-t", "1500", "--format", "flac", "-o", "-", "tones.wav"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == read_bytes(dir.file("out.flac")));
    const auto named =
        run_yammo(dir.path(), "", {"-q", "-s", "1", "--format", "wav", "-o", "out.xyz", "tones.wav"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(read_bytes(dir.file("out.xyz")).starts_with("RIFF"))
        << "a name of the user's own, --format says";
}

// A name that says one format and data of another is refused before any work, with nothing written.
TEST_F(OtherFormats, AnExtensionOfNoFormatOrOfAnotherThanFormatIsRefused) {
    // The first entry checks the full advice given to the user. The others give only the start of
    // their message, which is enough for the prefix comparison below.
    struct {
        std::vector<std::string> args;
        std::string error;
    } const cases[] = {
        {{"-o", "x.xyz"},
         "x.xyz: .xyz names no format yammo writes: name the file .wav, .flac, .ogg, .opus, "
         ".mp3 or .aiff, or give --format"},
        {{"-o", "x.m4a"}, "x.m4a: .m4a names no format yammo writes"},
        {{"--format", "flac", "-o", "x.mp3"}, "x.mp3: --format flac and the extension .mp3 disagree"},
        {{"--format", "mp3", "-o", "x.wav"}, "x.wav: --format mp3 and the extension .wav disagree"},
        {{"--format", "aac"}, "--format: the formats are wav, flac, ogg, opus, mp3 and aiff, not aac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args{"-s", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("tones.wav");
        const auto r = run_yammo(dir.path(), "", args);
        // Bad arguments end in status 2, whereas an input that cannot be read ends in status 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with("yammo: " + c.error)) << r.err;
        EXPECT_EQ(r.out, "");
        // The one entry allowed is the tones.wav that SetUp wrote.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing written";
    }
    // Without -o, the output's name takes --format's extension.
    EXPECT_EQ(run_yammo(dir.path(), "", {"-q", "-s", "1", "--format", "flac", "tones.wav"}).status, 0);
    // The name is built from the input's: tones.wav becomes tones_out.flac.
    EXPECT_EQ(samples_of(dir.file("tones_out.flac")).empty(), false);
}

// --rate and --channels shape the output and the cuts; the length in seconds stays.
TEST_F(OtherFormats, TheOutputAndTheCutsTakeTheRateAndChannelsAskedFor) {
    ASSERT_EQ(run("tones.wav", "plain.wav").status, 0);
    // The values of both channels are counted together, so dividing by 2 gives frames and by 44100
    // seconds.
    const double seconds = static_cast<double>(samples_of(dir.file("plain.wav")).size()) / 2 / 44100;
    const struct {
        const char* name;
        std::vector<std::string> shape;
        int rate;
        int channels;
    } cases[] = {
        {"mono.wav", {"--channels", "1"}, 44100, 1},
        {"low.wav", {"--rate", "8000", "--channels", "1"}, 8000, 1},
        {"high.flac", {"--rate", "96000"}, 96000, 2},
        {"radio.mp3", {"--rate", "22050", "--channels", "1"}, 22050, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"-s", "3", "-p", "--seed", "7", "-t", "1500", "-o", c.name};
        args.insert(args.end(), c.shape.begin(), c.shape.end());
        args.push_back("tones.wav");
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
        SF_INFO info{};
        SNDFILE* file = sf_open(dir.file(c.name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
        EXPECT_EQ(info.samplerate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        // Frames are divided by the file's own rate, so any shape can be compared with the plain
        // output. The 0.06 seconds, 1323 frames at 22050 Hz, leave room for the padding an MP3
        // encoder adds.
        EXPECT_NEAR(static_cast<double>(info.frames) / c.rate, seconds, 0.06);
    }
    const auto cuts =
        run_yammo(dir.path(), "",
                  {"-q", "-s", "0", "--rate", "16000", "--channels", "1", "--split", "cuts", "tones.wav"});
    ASSERT_EQ(cuts.status, 0) << cuts.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("cuts"))) {
        // The folder may hold other things than audio, so only the .wav files are opened.
        if (entry.path().extension() == ".wav") {
            SF_INFO info{};
            SNDFILE* file = sf_open(entry.path().c_str(), SFM_READ, &info);
            ASSERT_NE(file, nullptr) << entry.path();
            sf_close(file);
            EXPECT_EQ(info.samplerate, 16000);
            EXPECT_EQ(info.channels, 1);
        }
    }
    // The rate is valid in itself and is refused only because the .opus name asks for a codec that
    // cannot take it.
    const auto bad = run_yammo(dir.path(), "", {"--rate", "22050", "-o", "x.opus", "tones.wav"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(
        bad.err.starts_with("yammo: --rate: Opus is made at 8000, 12000, 16000, 24000 or 48000 Hz, not "
                            "22050\n"))
        << bad.err;
}

// The transcript names the format each recording turned out to be and the one written; a WAV's lines
// are the ones the dialogue has always printed. A stream is not known before it is read.
TEST_F(OtherFormats, TheProgressLinesNameTheFormatsReadAndWritten) {
    const struct {
        const char* name;
        int format;
        int rate;
    } inputs[] = {
        {"tones.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
        {"tones.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
        {"tones.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
        {"tones.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
        {"tones.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100},
        {"flac-named.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
    };
    for (const auto& in : inputs) {
        ASSERT_TRUE(write_with_libsndfile(dir.file(in.name), recording, in.format, in.rate)) << in.name;
    }
    // Makes a function that puts the named file in place of standard input, so the program gets a
    // real file there and not a pipe. The path is captured by value because the function runs
    // after this call has returned.
    const auto from_file = [this](const std::string& name) {
        return [path = dir.file(name)] {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ::dup2(fd, 0);
        };
    };
    const struct {
        std::string input;
        std::string output;
        std::string read;
        std::string saved;
        std::function<void()> in_child;
        // Bytes for a real pipe. The last case sends FLAC yet expects the reading line to say wav,
        // because that line is printed before the stream's format is known.
        std::string piped;
    } cases[] = {
        {"tones.wav", "out.wav", "wav", "wav", {}, ""},
        {"tones.flac", "out.mp3", "flac", "mp3", {}, ""},
        {"tones.ogg", "out.opus", "ogg", "opus", {}, ""},
        {"tones.opus", "out.ogg", "opus", "ogg", {}, ""},
        {"tones.mp3", "out.flac", "mp3", "flac", {}, ""},
        {"tones.aiff", "out.aiff", "aiff", "aiff", {}, ""},
        {"flac-named.wav", "out.wav", "flac", "wav", {}, ""},
        {"-", "out.flac", "mp3", "flac", from_file("tones.mp3"), ""},           // standard input from a file
        {"-", "out.mp3", "wav", "mp3", {}, read_bytes(dir.file("tones.flac"))}, // from a pipe
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " to " + c.output);
        const auto r =
            run_yammo(dir.path(), c.piped, {"-s", "3", "-t", "auto", "-o", c.output, c.input}, c.in_child);
        ASSERT_EQ(r.status, 0) << r.err;
        // The reading line must be the very first output, so nothing may be printed before it.
        EXPECT_TRUE(r.out.starts_with("reading in ." + c.read + " file...done.\n")) << r.out;
        EXPECT_NE(r.out.find("\nSaving ." + c.saved + " file...done.\nwrote " + c.output + ": "),
                  std::string::npos)
            << r.out;
        // Several cases share an output name, and each should start without the earlier file.
        std::filesystem::remove(dir.file(c.output));
    }
}

} // namespace
