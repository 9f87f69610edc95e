#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <sndfile.h>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// Writes `pairs` in the container and encoding `format` at `rate`; false when this libsndfile cannot.
bool write_as(const std::string& path, const sample& pairs, int format, int rate = 44100) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    std::vector<short> values;
    for (int i = 0; i < pairs.getLength(); ++i) {
        values.push_back(static_cast<short>(pairs.getLeft(i)));
        values.push_back(static_cast<short>(pairs.getRight(i)));
    }
    bool ok = false;
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // libsndfile 1.2.0 distorts MP3 written from 16-bit values; floats come out right.
        std::vector<float> floats(values.begin(), values.end());
        for (float& f : floats) {
            f /= 32768.0F;
        }
        ok = sf_writef_float(file, floats.data(), pairs.getLength()) == pairs.getLength();
    } else {
        ok = sf_writef_short(file, values.data(), pairs.getLength()) == pairs.getLength();
    }
    sf_close(file);
    return ok;
}

class OtherFormats : public testing::Test {
  protected:
    void SetUp() override { write_wav(dir.file("tones.wav"), recording); }
    program_result run(const std::string& input, const std::string& output, const char* threshold = "1500") {
        return run_yammo(dir.path(), "",
                         {"-s", "3", "-p", "--seed", "7", "-t", threshold, "-o", output, input});
    }
    static std::size_t words_in(const std::string& transcript) {
        std::smatch m;
        return std::regex_search(transcript, m, std::regex("found ([0-9]+) words")) ? std::stoul(m[1]) : 0;
    }
    sample recording = tone_recording();
    scratch_dir dir;
};

TEST_F(OtherFormats, LosslessContainersGiveTheWavsOutputByteForByte) {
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
        ASSERT_TRUE(write_as(dir.file(c.name), recording, c.format));
        const auto r = run(c.name, "out.wav");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_bytes(dir.file("out.wav")) == expected);
    }
}

TEST_F(OtherFormats, LossyCodecsFindAboutTheSameWords) {
    // The fixture's silences lie just below the fixed bound, where a codec's noise lifts them over it:
    // the adaptive threshold is what a lossy recording wants.
    const auto reference = run("tones.wav", "from_wav.wav", "auto");
    const auto words = static_cast<double>(words_in(reference.out));
    ASSERT_GT(words, 10);
    const struct {
        const char* name;
        int format;
        int rate;
    } codecs[] = {
        {"tones.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
        {"tones.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
        {"tones.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
    };
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.name);
        if (!write_as(dir.file(c.name), recording, c.format, c.rate)) {
            ADD_FAILURE() << "this libsndfile cannot write " << c.name;
            continue;
        }
        const auto r = run(c.name, "out.wav", "auto");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NEAR(static_cast<double>(words_in(r.out)), words, 0.25 * words) << r.out;
    }
}

// The samples of any file libsndfile reads, as 16-bit values.
std::vector<short> samples_of(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<short> values;
    if (file == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return values;
    }
    values.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(file, values.data(), info.frames);
    sf_close(file);
    return values;
}

TEST_F(OtherFormats, TheOutputTakesTheFormatItsNameOrFormatAsksFor) {
    ASSERT_EQ(run("tones.wav", "out.wav").status, 0);
    const std::vector<short> wav = samples_of(dir.file("out.wav"));
    for (const char* lossless : {"out.flac", "out.aiff", "out.AIF"}) {
        SCOPED_TRACE(lossless);
        ASSERT_EQ(run("tones.wav", lossless).status, 0);
        EXPECT_EQ(samples_of(dir.file(lossless)), wav); // every sample
    }
    const struct {
        const char* name;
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
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with("yammo: " + c.error)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing written";
    }
    // Without -o, the output's name takes --format's extension.
    EXPECT_EQ(run_yammo(dir.path(), "", {"-q", "-s", "1", "--format", "flac", "tones.wav"}).status, 0);
    EXPECT_EQ(samples_of(dir.file("tones_out.flac")).empty(), false);
}

// --rate and --channels shape the output and the cuts; the length in seconds stays.
TEST_F(OtherFormats, TheOutputAndTheCutsTakeTheRateAndChannelsAskedFor) {
    ASSERT_EQ(run("tones.wav", "plain.wav").status, 0);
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
        EXPECT_NEAR(static_cast<double>(info.frames) / c.rate, seconds, 0.06);
    }
    const auto cuts =
        run_yammo(dir.path(), "",
                  {"-q", "-s", "0", "--rate", "16000", "--channels", "1", "--split", "cuts", "tones.wav"});
    ASSERT_EQ(cuts.status, 0) << cuts.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("cuts"))) {
        if (entry.path().extension() == ".wav") {
            SF_INFO info{};
            SNDFILE* file = sf_open(entry.path().c_str(), SFM_READ, &info);
            ASSERT_NE(file, nullptr) << entry.path();
            sf_close(file);
            EXPECT_EQ(info.samplerate, 16000);
            EXPECT_EQ(info.channels, 1);
        }
    }
    const auto bad = run_yammo(dir.path(), "", {"--rate", "22050", "-o", "x.opus", "tones.wav"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(
        bad.err.starts_with("yammo: --rate: Opus is made at 8000, 12000, 16000, 24000 or 48000 Hz, not "
                            "22050\n"))
        << bad.err;
}

} // namespace
