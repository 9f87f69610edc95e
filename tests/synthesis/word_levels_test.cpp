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
                                      "5",         "--fade",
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

} // namespace
