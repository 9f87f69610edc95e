/*
 * Checks that an analysis of a recording survives being written to JSON and read back, and that
 * the reader refuses JSON that disagrees with the settings it is read under. every_part builds an
 * analysis with its optional parts filled in, and giving_every_part builds the settings that allow
 * them. The first test compares both sides of a round trip. The other two start from the same
 * matching pair, spoil one side of it and compare the text of the analysis_damaged that is thrown.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "analysis/recording_analysis.h"
#include "analysis/room_tone.h"

using namespace yammo;

namespace {

using json = nlohmann::json;

// A word with every part a run can leave in one.
analysed_word word(std::int64_t start, std::int64_t end, float freq, analysed_stretch cut, bool voiced,
                   std::string text, double confidence) {
    analysed_word w;
    w.start = start;
    w.end = end;
    w.freq = freq;
    w.cut = cut;
    w.voiced = voiced;
    w.text = std::move(text);
    w.confidence = confidence;
    return w;
}

recording_analysis every_part() {
    recording_analysis a;
    a.file_sample_rate = 48000;
    a.file_channels = 1;
    a.pairs = 100000;
    // The stretches include both ends: the first pause starts at 5001, one pair after the first
    // word's end, and stops at 8999, one pair before the second word's start. Each cut contains
    // its word, as 900 to 5200 contains 1000 to 5000.
    a.words = {word(1000, 5000, 180.5F, {900, 5200}, true, "hello", 0.75),
               word(9000, 20000, 95.25F, {8000, 21000}, false, "world", 0.5)};
    a.pauses = {{5001, 8999}, {20001, 40000}};
    a.tone = analysed_stretch{50000, 50000 + room_tone_pairs - 1};
    a.found.mean_word_seconds = 0.17;
    a.found.mean_pause_seconds = 0.27;
    a.found.longest_word_seconds = 0.25;
    a.found.bound = 1200;
    a.found.measured = {30, 9000, 1200, 40};
    a.found.loudest = 20000;
    // 35 is none of the values in measured, so a reader that filled this field from there would
    // fail the round trip.
    a.found.noise_floor = 35;
    a.found.sounds_like_speech = false;
    a.warnings = "yammo: warning: x.wav: one\nyammo: warning: x.wav: two\n";
    return a;
}

// Pads the cuts, measures pitch by f0, recognises and looks for room tone, because the reader
// takes cuts, voiced flags, texts with confidences, and the tone only under those settings.
// Dropping one here makes the round trip throw.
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
    // The declared length repeats the rate, channel count and pairs that every_part stores; the
    // refusal tests pass std::nullopt in its place.
    const recording_analysis b =
        analysis_from_json(text, settings, 1'000'000, declared_length{48000, 1, 100000});
    EXPECT_EQ(b.file_sample_rate, a.file_sample_rate);
    EXPECT_EQ(b.file_channels, a.file_channels);
    EXPECT_EQ(b.pairs, a.pairs);
    // This must stop the test on a mismatch, because the loop indexes b.words by the size of
    // a.words.
    ASSERT_EQ(b.words.size(), a.words.size());
    for (std::size_t k = 0; k < a.words.size(); ++k) {
        EXPECT_EQ(b.words[k].start, a.words[k].start);
        EXPECT_EQ(b.words[k].end, a.words[k].end);
        EXPECT_EQ(b.words[k].freq, a.words[k].freq);
        EXPECT_EQ(b.words[k].cut, a.words[k].cut);
        EXPECT_EQ(b.words[k].voiced, a.words[k].voiced);
        EXPECT_EQ(b.words[k].text, a.words[k].text);
        EXPECT_EQ(b.words[k].confidence, a.words[k].confidence);
        EXPECT_EQ(b.words[k].word_class, ' '); // the corpus's to give
    }
    EXPECT_EQ(b.pauses, a.pauses);
    EXPECT_EQ(b.tone, a.tone);
    // Exact comparison works for 0.17 too, which binary cannot hold exactly: dump writes enough
    // digits for the same double to be read back.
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
    // every_part sets none of these fields, so they are compared with literals: two words and two
    // pauses counted from the lists, the last two flags from the settings.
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
        {"not widened", [](analysis_settings& s) { s.edges = {}; }, "edges are given without --pad"},
        {"by crossings", [](analysis_settings& s) { s.pitch = pitch_measure::zc; },
         "voiced are given without --pitch f0"},
        {"by the silence test", [](analysis_settings& s) { s.recognise = false; },
         "texts are given without --recognise"},
        {"no room tone", [](analysis_settings& s) { s.room_tone = false; },
         "room_tone is given without --room-tone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps exactly one setting changed, so the message can only be
        // about that one.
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

TEST(RecordingAnalysis, ConfidencesAreOnePerWordOrNoneAndOnlyFromTheRecogniser) {
    const analysis_settings recognised = giving_every_part();
    json none = analysis_json(every_part());
    // An empty array is accepted and leaves the words without a confidence, even though
    // recognition is on.
    none["confidences"] = json::array();
    EXPECT_FALSE(analysis_from_json(none, recognised, 1'000'000, std::nullopt).words[0].confidence);
    const struct {
        // Braces make a JSON array, so {0.5} is a list of one against two words, while nullptr is
        // a JSON null and does not count as an empty list.
        json confidences;
        bool recognise;
        std::string why;
    } cases[] = {
        {{0.5}, true, "confidences are not one for each word"},
        {{0.5, 1.5}, true, "a confidence is not a number in its range"},
        {nullptr, true, "confidences are not one for each word"},
        {{0.5, 0.5}, false, "confidences are given without --recognise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.confidences.dump());
        json value = analysis_json(every_part());
        value["confidences"] = c.confidences;
        analysis_settings settings = recognised;
        settings.recognise = c.recognise;
        if (!c.recognise) {
            // Without recognition the reader complains of the texts before the confidences, as the
            // test above shows, so the texts are emptied to reach the second message.
            value["texts"] = json::array();
        }
        try {
            analysis_from_json(value, settings, 1'000'000, std::nullopt);
            ADD_FAILURE() << "taken";
        } catch (const analysis_damaged& e) {
            EXPECT_EQ(std::string(e.what()), c.why);
        }
    }
}

} // namespace
