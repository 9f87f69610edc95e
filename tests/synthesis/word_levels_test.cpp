#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <ebur128.h>

#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// Words of tone spoken from a whisper to a shout: 24 dB between the quietest and the loudest.
sample uneven_recording() {
    const double levels[] = {2000, 4000, 8000, 16000, 30000};
    sample s;
    for (int k = 0; k < 20; ++k) {
        for (int i = 0; i < static_cast<int>(0.25 * 44100); ++i) {
            const int v = 1 + i % 700; // a quiet ramp: no digital silence between the words
            s.add_pair(v, v);
        }
        const double f = 180 + 70 * (k % 7);
        for (int i = 0; i < static_cast<int>((0.4 + 0.03 * (k % 3)) * 44100); ++i) {
            const int v = static_cast<int>(levels[k % 5] * std::sin(2 * std::numbers::pi * f * i / 44100));
            s.add_pair(v, v);
        }
    }
    return s;
}

// How far the word pieces' loudness spreads: the standard deviation of their K-weighted loudness, in
// dB, each measured over the piece as the output holds it.
double word_spread(const std::string& wav, const std::string& json) {
    const sample out = read_recording(wav);
    const auto doc = nlohmann::json::parse(read_bytes(json));
    std::vector<double> values;
    for (const auto& piece : doc["output"]["pieces"]) {
        if (piece["kind"] != "word") {
            continue;
        }
        const std::int64_t start = piece["output_start"];
        const std::int64_t length = piece["length"];
        ebur128_state* meter = ebur128_init(2, 44100, EBUR128_MODE_S); // a window of up to 3 s
        std::vector<short> frames;
        for (std::int64_t i = start; i < start + length; ++i) {
            frames.push_back(static_cast<short>(out.getLeft(static_cast<int>(i))));
            frames.push_back(static_cast<short>(out.getRight(static_cast<int>(i))));
        }
        ebur128_add_frames_short(meter, frames.data(), static_cast<std::size_t>(length));
        double lufs = 0;
        ebur128_loudness_window(meter, static_cast<unsigned long>(length * 1000 / 44100), &lufs);
        ebur128_destroy(&meter);
        values.push_back(lufs);
    }
    EXPECT_GT(values.size(), 10U);
    double mean = 0;
    for (const double v : values) {
        mean += v / static_cast<double>(values.size());
    }
    double variance = 0;
    for (const double v : values) {
        variance += (v - mean) * (v - mean) / static_cast<double>(values.size());
    }
    return std::sqrt(variance);
}

TEST(WordLevels, EvenedWordsSpreadAtMostHalfAsMuchWithTheSameSeed) {
    scratch_dir dir;
    write_wav(dir.file("uneven.wav"), uneven_recording());
    for (const bool level : {false, true}) {
        std::vector<std::string> args{"-q",        "-s",
                                      "20",        "--seed",
                                      "5",         "-t",
                                      "1500",      "--fade",
                                      "-o",        level ? "level.wav" : "plain.wav",
                                      "--json",    level ? "level.json" : "plain.json",
                                      "uneven.wav"};
        if (level) {
            args.insert(args.begin(), "--level");
        }
        const auto r = run_yammo(dir.path(), "", args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const double plain = word_spread(dir.file("plain.wav"), dir.file("plain.json"));
    const double level = word_spread(dir.file("level.wav"), dir.file("level.json"));
    EXPECT_GT(plain, 4.0) << "the fixture's words are uneven";
    EXPECT_LE(level, plain / 2);
    EXPECT_EQ(read_bytes(dir.file("plain.json")).substr(0, 200).find("level"), std::string::npos);
}

// Three loud words of a steady tone, and a quiet one with short bursts near half scale in it, so that
// the quiet word is lifted by the whole 12 dB to the loud words' level and its bursts past full scale.
constexpr int burst_peak = 12000;
sample quiet_and_loud_words() {
    sample s;
    const auto gap = [&s] {
        for (int i = 0; i < static_cast<int>(0.3 * 44100); ++i) {
            const int v = 1 + i % 300;
            s.add_pair(v, v);
        }
    };
    const auto tone = [](int i, double amplitude) {
        return amplitude * std::sin(2 * std::numbers::pi * 1000 * i / 44100);
    };
    gap();
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < static_cast<int>(0.5 * 44100); ++i) {
            const bool burst = i % 2205 < 220; // 5 ms in every 50
            const double v = k != 1 ? tone(i, 20000) : tone(i, burst ? burst_peak : 1800);
            s.add_pair(static_cast<int>(std::lround(v)), static_cast<int>(std::lround(v)));
        }
        gap();
    }
    return s;
}

// The longest run of equal values in the output's left channel over `from` to `to`, among those at
// least `above` from zero: a tone's flattened top, where it was clipped on the way.
int longest_flat_top(const sample& out, std::int64_t from, std::int64_t to, int above) {
    int longest = 0;
    int run = 0;
    for (auto i = static_cast<int>(from) + 1; i < static_cast<int>(to); ++i) {
        run = out.getLeft(i) == out.getLeft(i - 1) && std::abs(out.getLeft(i)) >= above ? run + 1 : 0;
        longest = std::max(longest, run + 1);
    }
    return longest;
}

// The quiet word's bursts, lifted 12 dB, go past full scale until the loudness brings the whole output
// down: no step before that may clip them. Alone, --level clips them at the file, as it must.
TEST(WordLevels, ABoostedWordIsNotClippedBeforeTheLoudnessBringsItDown) {
    scratch_dir dir;
    write_wav(dir.file("words.wav"), quiet_and_loud_words());
    const auto flat_tops = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args{"-q",      "-s", "12",      "--seed", "4",        "-t",       "1500",
                                      "--level", "-o", "out.wav", "--json", "out.json", "words.wav"};
        args.insert(args.begin(), options.begin(), options.end());
        const auto r = run_yammo(dir.path(), "", args);
        EXPECT_EQ(r.status, 0) << r.err;
        const sample out = read_recording(dir.file("out.wav"));
        const auto doc = nlohmann::json::parse(read_bytes(dir.file("out.json")));
        int longest = 0;
        int quiet_pieces = 0;
        int full_scale = 0;
        for (const auto& piece : doc["output"]["pieces"]) {
            const std::int64_t start = piece["output_start"];
            const std::int64_t end = start + piece["length"].get<std::int64_t>();
            for (auto i = static_cast<int>(start); i < static_cast<int>(end); ++i) {
                full_scale += std::abs(out.getLeft(i)) >= 32767 ? 1 : 0;
            }
            // The quiet word is the second, 0.8 s after the first one.
            const double word = (piece["input_start"].get<double>() / 44100 - 0.3) / 0.8;
            if (piece["kind"] == "word" && std::lround(word) == 1) {
                ++quiet_pieces;
                longest = std::max(longest, longest_flat_top(out, start, end, 1000));
            }
        }
        EXPECT_GT(quiet_pieces, 0) << "the quiet word is in the output";
        return std::pair{longest, full_scale};
    };
    const auto [clipped_alone, full_alone] = flat_tops({});
    EXPECT_GT(clipped_alone, 5) << "the fixture's boost clips at full scale with no limiter after it";
    EXPECT_GT(full_alone, 0);
    const auto [clipped, full] = flat_tops({"--loudness", "-16"});
    EXPECT_LE(clipped, 2) << "a flat top is a clipped burst";
    EXPECT_EQ(full, 0);
}

} // namespace
