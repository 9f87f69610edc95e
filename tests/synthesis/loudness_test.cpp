#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include <ebur128.h>
#include <sndfile.h>

#include "support/espeak_file.h"
#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "synthesis/loudness.h"

using namespace yammo;

namespace {

// The true peak of `pairs` in dBTP, by libebur128's own four-times oversampling.
double true_peak_db(const sample& pairs) {
    ebur128_state* meter = ebur128_init(2, 44100, EBUR128_MODE_TRUE_PEAK);
    std::vector<short> frames;
    for (int i = 0; i < pairs.getLength(); ++i) {
        frames.push_back(static_cast<short>(pairs.getLeft(i)));
        frames.push_back(static_cast<short>(pairs.getRight(i)));
    }
    ebur128_add_frames_short(meter, frames.data(), static_cast<std::size_t>(pairs.getLength()));
    double peak = 0;
    for (unsigned channel = 0; channel < 2; ++channel) {
        double p = 0;
        ebur128_true_peak(meter, channel, &p);
        peak = std::max(peak, p);
    }
    ebur128_destroy(&meter);
    return 20 * std::log10(peak);
}

TEST(Limiter, KeepsTheTruePeakUnderTheCeilingAndNeverJumps) {
    // Loud bursts of a tone whose peaks fall between the samples, and quiet stretches between them.
    sample in;
    for (int i = 0; i < 44100 * 2; ++i) {
        const double level = i % 30870 < 4410 ? 20000 : 4000; // 0.1 s loud in every 0.7 s
        const int v = static_cast<int>(level * std::sin(2 * std::numbers::pi * 11025.0 * i / 44100 + 0.7));
        in.add_pair(v, -v);
    }
    sample out;
    sample_sink sink(out);
    constexpr double gain_db = 6;
    limiting_stage stage(gain_db, -1, sink);
    for (int first = 0; first < in.getLength(); first += 1000) {
        const int n = std::min(1000, in.getLength() - first);
        hand_on(in.pair_values() + 2 * first, static_cast<std::size_t>(n), stage);
    }
    stage.finish();
    ASSERT_EQ(out.getLength(), in.getLength());
    EXPECT_LE(true_peak_db(out), -1.0);
    // The gain the limiter applied, pair by pair: it falls and rises by at most its look-ahead's step.
    const double g = std::pow(10.0, gain_db / 20);
    double before = -1;
    double largest_step = 0;
    for (int i = 0; i < in.getLength(); ++i) {
        if (std::abs(in.getLeft(i)) < 3000) {
            before = -1;
            continue;
        }
        const double applied = out.getLeft(i) / (g * in.getLeft(i));
        if (before >= 0) {
            largest_step = std::max(largest_step, std::abs(applied - before));
        }
        before = applied;
    }
    EXPECT_LT(largest_step, 1.0 / 220 + 0.01) << "a jump in the gain is a click";
    // Half a second after a loud burst, a quiet stretch has the whole gain back.
    const int late = 30870 + 4410 + 22050 + 5;
    EXPECT_NEAR(out.getLeft(late), g * in.getLeft(late), 0.01 * std::abs(g * in.getLeft(late)));
}

// ffmpeg's ebur128 filter is the meter: a peer's, not the one that set the gain.
struct ebur128_reading {
    double integrated = 0;
    double true_peak = 0;
};

ebur128_reading ffmpeg_reading(const std::string& path) {
    const std::string command =
        "ffmpeg -hide_banner -nostats -i '" + path + "' -af ebur128=peak=true -f null - 2>&1";
    std::string text;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        text += buffer;
    }
    text = text.substr(std::min(text.size(), text.find("Summary:")));
    std::smatch i;
    std::smatch peak;
    EXPECT_TRUE(std::regex_search(text, i, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << text;
    EXPECT_TRUE(std::regex_search(text, peak, std::regex(R"(Peak:\s+(-?[0-9.]+) dBFS)"))) << text;
    return {i.empty() ? 0 : std::stod(i[1]), peak.empty() ? 0 : std::stod(peak[1])};
}

TEST(Loudness, TheOutputHasTheLoudnessAskedForAndItsPeaksUnderTheCeiling) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is needed as the meter";
    }
    scratch_dir dir;
    const sample tones = tone_recording(); // peaks at 8000
    const struct {
        const char* name;
        double gain;
    } inputs[] = {{"quiet", 0.03}, {"loud", 4.09}, {"clipped", 16}};
    for (const auto& input : inputs) {
        sample scaled;
        for (int i = 0; i < tones.getLength(); ++i) {
            const auto clip = [](double v) { return static_cast<int>(std::clamp(v, -32768.0, 32767.0)); };
            scaled.add_pair(clip(tones.getLeft(i) * input.gain), clip(tones.getRight(i) * input.gain));
        }
        write_wav(dir.file(std::string(input.name) + ".wav"), scaled);
        for (const char* target : {"-16", "-23"}) {
            SCOPED_TRACE(std::string(input.name) + " to " + target);
            const auto r = run_yammo(dir.path(), "",
                                     {"-q", "-s", "20", "--seed", "2", "-t", "auto", "--loudness", target,
                                      "-o", "out.wav", std::string(input.name) + ".wav"});
            ASSERT_EQ(r.status, 0) << r.err;
            const ebur128_reading reading = ffmpeg_reading(dir.file("out.wav"));
            EXPECT_NEAR(reading.integrated, std::stod(target), 0.5);
            EXPECT_LE(reading.true_peak, -1.0);
        }
    }
}

// The integrated loudness and true peak of the file at `path` as it decodes, at its own rate and with
// its own channels (a mono file's one channel counted once, as a player of it sounds it).
ebur128_reading decoded_reading(const std::string& path) {
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    EXPECT_TRUE(file) << path;
    if (!file) {
        return {};
    }
    ebur128_state* meter =
        ebur128_init(static_cast<unsigned>(info.channels), static_cast<unsigned long>(info.samplerate),
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frames(static_cast<std::size_t>(4096 * info.channels));
    for (sf_count_t n = 0; (n = sf_readf_float(file.get(), frames.data(), 4096)) > 0;) {
        ebur128_add_frames_float(meter, frames.data(), static_cast<std::size_t>(n));
    }
    ebur128_reading reading;
    ebur128_loudness_global(meter, &reading.integrated);
    double peak = 0;
    for (unsigned channel = 0; channel < static_cast<unsigned>(info.channels); ++channel) {
        double p = 0;
        ebur128_true_peak(meter, channel, &p);
        peak = std::max(peak, p);
    }
    reading.true_peak = 20 * std::log10(peak);
    ebur128_destroy(&meter);
    return reading;
}

// A voice on one channel only (one of two microphones) loses 6 dB when the channels are mixed to
// mono: the loudness is measured, and the peaks limited, on what the file holds, at its rate.
TEST(Loudness, HoldsForTheFilesRateAndChannelsWithTheVoiceOnOneChannel) {
    scratch_dir dir;
    const sample tones = tone_recording();
    sample one_side;
    for (int i = 0; i < tones.getLength(); ++i) {
        one_side.add_pair(tones.getLeft(i), 0);
    }
    write_wav(dir.file("left.wav"), one_side);
    const struct {
        std::vector<std::string> options;
        const char* output;
    } cases[] = {{{"--channels", "1"}, "mono.wav"},
                 {{"--rate", "22050"}, "half.wav"},
                 {{"--rate", "22050", "--channels", "1"}, "both.flac"},
                 {{"--channels", "1"}, "mono.mp3"},
                 {{"--channels", "1"}, "mono.opus"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args{"-q",   "-s",         "20",  "--seed", "2",     "-t",
                                      "1500", "--loudness", "-16", "-o",     c.output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.emplace_back("left.wav");
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const ebur128_reading reading = decoded_reading(dir.file(c.output));
        EXPECT_NEAR(reading.integrated, -16, 0.5);
        EXPECT_LE(reading.true_peak, -1.0 + 0.1); // what a lossy codec adds, measured once decoded
    }
}

// Speech brought up hard against the ceiling: its lossy encodings, as they were once made, decode with
// peaks over it (Opus at -16 under -2, every one at -5). ffmpeg's meter oversamples with its own filter and
// prints a tenth of a dB, so it may read up to 0.1 dB above the program's own.
TEST(Loudness, ALossyOutputHoldsTheCeilingOnceDecodedAndATargetOutOfReachIsWarnedAbout) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is needed as the meter";
    }
    scratch_dir dir;
    if (!speak_to_file(dir.file("talk.wav"),
                       "Good evening and welcome to the late show. Tonight we talk about the "
                       "weather, the trains, and the price of bread. Call us now, the lines are "
                       "open. Our first caller is on the line. Hello, you are on the air. What is on "
                       "your mind tonight?")) {
        GTEST_SKIP() << "espeak-ng is needed for the speech";
    }
    // The recipe's words, so that the output is the same whatever the adaptive cuts become: at 8 kHz
    // the meter (libebur128 at the file's rate) and ffmpeg's (at Opus's own 48 kHz) differ by
    // a few tenths of a LU on some material. Mono Opus at 8 to 24 kHz overshoots its peaks by over a dB, and
    // came out up to 0.9 LU quiet once its ceiling was lowered for them under the same gain.
    const struct {
        const char* format;
        double lufs;
        double ceiling;
        bool piped;
        const char* mono_rate = nullptr;
    } cases[] = {
        {"opus", -16, -1, false},         {"mp3", -16, -1, false},          {"ogg", -16, -1, false},
        {"opus", -16, -2, false},         {"mp3", -16, -2, false},          {"ogg", -16, -2, true},
        {"opus", -5, -1, false},          {"mp3", -5, -1, false},           {"ogg", -5, -1, false},
        {"wav", -5, -1, false},           {"opus", -16, -1, false, "8000"}, {"opus", -16, -1, false, "16000"},
        {"opus", -16, -1, false, "24000"}};
    const auto text = [](double v) { return std::to_string(static_cast<int>(v)); };
    for (const auto& c : cases) {
        const std::string name = std::string("out.") + c.format;
        SCOPED_TRACE(name + " at " + text(c.lufs) + " LUFS under " + text(c.ceiling) +
                     (c.piped ? ", piped" : "") +
                     (c.mono_rate != nullptr ? std::string(", mono at ") + c.mono_rate : ""));
        std::vector<std::string> args{"-q",
                                      "-s",
                                      "8",
                                      "--seed",
                                      "2",
                                      "--threshold",
                                      "1500",
                                      "--loudness",
                                      text(c.lufs),
                                      "--true-peak",
                                      text(c.ceiling),
                                      "--format",
                                      c.format,
                                      "-o",
                                      c.piped ? "-" : name};
        if (c.mono_rate != nullptr) {
            args.insert(args.end(), {"--rate", c.mono_rate, "--channels", "1"});
        }
        args.emplace_back("talk.wav");
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.piped) {
            write_bytes(dir.file(name), r.out);
        }
        const ebur128_reading reading = ffmpeg_reading(dir.file(name));
        EXPECT_LE(reading.true_peak, c.ceiling + 0.1);
        EXPECT_EQ(r.err.find("dBTP, over the ceiling"), std::string::npos) << r.err;
        std::smatch reached;
        const bool warned = std::regex_search(
            r.err, reached,
            std::regex("yammo: warning: [^\n]*: reached (-[0-9.]+) LUFS of the " + text(c.lufs) +
                       " asked: the true-peak ceiling of " + text(c.ceiling) + " dBTP"));
        if (c.lufs == -16) {
            EXPECT_FALSE(warned) << r.err;
            EXPECT_NEAR(reading.integrated, c.lufs, 0.5);
        } else {
            EXPECT_TRUE(warned) << r.err;
            if (warned) {
                EXPECT_NEAR(std::stod(reached[1]), reading.integrated, 0.2)
                    << "the loudness said is the one made";
            }
            EXPECT_LT(reading.integrated, c.lufs - 0.5);
        }
    }
}

} // namespace
