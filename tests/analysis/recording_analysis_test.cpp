#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "analysis/recording_analysis.h"

using namespace yammo;

namespace {

using json = nlohmann::json;

// An analysis with every part a run can leave in one: edges, voicing, texts and a room tone.
recording_analysis every_part() {
    recording_analysis a;
    a.file_sample_rate = 48000;
    a.file_channels = 1;
    a.pairs = 100000;
    a.words = {{1000, 5000, 180.5F}, {9000, 20000, 95.25F}};
    a.pauses = {{5001, 8999, 0}, {20001, 40000, 0}};
    a.edges = {{900, 5200}, {8000, 21000}};
    a.voiced = {true, false};
    a.word_texts = {"hello", "world"};
    a.tone = {50000, room_tone_pairs};
    a.found.mean_word_seconds = 0.17;
    a.found.mean_pause_seconds = 0.27;
    a.found.longest_word_seconds = 0.25;
    a.found.bound = 1200;
    a.found.measured = {30, 9000, 1200, 40};
    a.found.loudest = 20000;
    a.found.noise_floor = 35;
    a.found.sounds_like_speech = false;
    a.warnings = "yammo: warning: x.wav: one\nyammo: warning: x.wav: two\n";
    return a;
}

analysis_settings giving_every_part() {
    analysis_settings s;
    s.threshold = {true, default_amplitude_bound};
    s.pitch = pitch_measure::f0;
    s.edges.pad_pairs = 441;
    s.recognise = true;
    s.room_tone = true;
    return s;
}

TEST(RecordingAnalysis, ReadsBackFromItsJsonAsItWasWritten) {
    const recording_analysis a = every_part();
    const analysis_settings settings = giving_every_part();
    // Through text, as the index keeps it and a front end receives it.
    const json text = json::parse(analysis_json(a).dump());
    const recording_analysis b =
        analysis_from_json(text, settings, 1'000'000, declared_length{48000, 1, 100000});
    EXPECT_EQ(b.file_sample_rate, a.file_sample_rate);
    EXPECT_EQ(b.file_channels, a.file_channels);
    EXPECT_EQ(b.pairs, a.pairs);
    ASSERT_EQ(b.words.size(), a.words.size());
    for (std::size_t k = 0; k < a.words.size(); ++k) {
        EXPECT_EQ(b.words[k].get_start(), a.words[k].get_start());
        EXPECT_EQ(b.words[k].get_end(), a.words[k].get_end());
        EXPECT_EQ(b.words[k].get_length(), a.words[k].get_length());
        EXPECT_EQ(b.words[k].get_freq(), a.words[k].get_freq());
        EXPECT_EQ(b.edges[k].start, a.edges[k].start);
        EXPECT_EQ(b.edges[k].end, a.edges[k].end);
    }
    ASSERT_EQ(b.pauses.size(), a.pauses.size());
    EXPECT_EQ(b.pauses[1].get_start(), a.pauses[1].get_start());
    EXPECT_EQ(b.pauses[1].get_end(), a.pauses[1].get_end());
    EXPECT_EQ(b.voiced, a.voiced);
    EXPECT_EQ(b.word_texts, a.word_texts);
    EXPECT_EQ(b.tone.start, a.tone.start);
    EXPECT_EQ(b.tone.length, a.tone.length);
    EXPECT_EQ(b.found.mean_word_seconds, a.found.mean_word_seconds);
    EXPECT_EQ(b.found.mean_pause_seconds, a.found.mean_pause_seconds);
    EXPECT_EQ(b.found.longest_word_seconds, a.found.longest_word_seconds);
    EXPECT_EQ(b.found.bound, a.found.bound);
    EXPECT_EQ(b.found.measured.noise_floor, a.found.measured.noise_floor);
    EXPECT_EQ(b.found.measured.speech, a.found.measured.speech);
    EXPECT_EQ(b.found.measured.bound, a.found.measured.bound);
    EXPECT_EQ(b.found.measured.hysteresis, a.found.measured.hysteresis);
    EXPECT_EQ(b.found.loudest, a.found.loudest);
    EXPECT_EQ(b.found.noise_floor, a.found.noise_floor);
    EXPECT_EQ(b.found.sounds_like_speech, a.found.sounds_like_speech);
    EXPECT_EQ(b.warnings, a.warnings);
    // What no JSON keeps comes from the rest and from the settings.
    EXPECT_EQ(b.found.pairs, a.pairs);
    EXPECT_EQ(b.found.words, 2U);
    EXPECT_EQ(b.found.pauses, 2U);
    EXPECT_TRUE(b.found.threshold.automatic);
    EXPECT_TRUE(b.found.recognised);
}

TEST(RecordingAnalysis, APartTheSettingsDoNotMakeIsRefused) {
    const json text = analysis_json(every_part());
    const struct {
        const char* what;
        std::function<void(analysis_settings&)> change;
        std::string why;
    } cases[] = {
        {"not widened", [](analysis_settings& s) { s.edges = {}; },
         "edges are given without --pad and --edges"},
        {"by crossings", [](analysis_settings& s) { s.pitch = pitch_measure::zc; },
         "voiced are given without --pitch f0"},
        {"by the silence test", [](analysis_settings& s) { s.recognise = false; },
         "texts are given without --recognise"},
        {"no room tone", [](analysis_settings& s) { s.room_tone = false; },
         "room_tone is given without --room-tone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        analysis_settings settings = giving_every_part();
        c.change(settings);
        try {
            analysis_from_json(text, settings, 1'000'000, std::nullopt);
            ADD_FAILURE() << "taken";
        } catch (const analysis_damaged& e) {
            EXPECT_EQ(std::string(e.what()), c.why);
        }
    }
}

} // namespace
