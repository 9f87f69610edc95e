/*
 * Checks the filtered speech band and the levels estimated from it. Generated tones show which
 * frequencies pass and how the two channels combine, and short lists of values pin down when a
 * sign change counts as a crossing. Bursts of tone over noise, at several strengths, then check
 * that the estimated bound scales with the recording and lies between its noise and its speech.
 */
#include "analysis/levels.h"
#include "analysis/speech_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "support/small_samples.h"

using namespace yammo;

namespace {

// The lambda copies hz and amplitude, so it can outlive this call. A negative amplitude gives the
// same tone in opposite phase.
std::function<int(int)> sine(double hz, double amplitude) {
    return [=](int i) {
        return static_cast<int>(amplitude * std::sin(2 * std::numbers::pi * hz * i / 44100.0));
    };
}

// The band's peak over the second half of a second of `input`, against `amplitude`.
double gain(const sample& input, double amplitude) {
    speech_band band;
    listen_to_speech_band(input, band);
    // Starting at pair 22050 leaves out the filter's response to the start of the tone, so the
    // ratio describes the settled signal.
    return band.peak(22050, 44099) / amplitude;
}

TEST(SpeechBand, PassesTheVoiceAndKeepsOutHumAndHiss) {
    struct {
        double hz;
        double at_least;
        double at_most;
    } const cases[] = {
        {50, 0, 0.06},    {60, 0, 0.08},    {150, 0.2, 0.45}, {300, 0.6, 0.8},
        {1000, 0.9, 1.1}, {2000, 0.8, 1.0}, {6000, 0, 0.15},  {12000, 0, 0.15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const double g = gain(pairs_of(44100, sine(c.hz, 10000), sine(c.hz, 10000)), 10000);
        EXPECT_GE(g, c.at_least);
        EXPECT_LE(g, c.at_most);
    }
}

TEST(SpeechBand, ChannelsInOppositePhaseDoNotCancel) {
    const auto in_phase = pairs_of(44100, sine(1000, 8000), sine(1000, 8000));
    const auto opposite = pairs_of(44100, sine(1000, 8000), sine(1000, -8000));
    const auto one_side = pairs_of(44100, sine(1000, 8000), [](int) { return 0; });
    EXPECT_NEAR(gain(opposite, 8000), gain(in_phase, 8000), 0.05);
    // With one channel silent, half the gain is expected, so the louder channel must not simply be
    // taken alone.
    EXPECT_NEAR(gain(one_side, 8000), gain(in_phase, 8000) / 2, 0.05);
}

// A side is taken only when a value goes beyond the hysteresis, and a crossing is a change of
// side. With 5, the values 6, 0, -6, 0, 6 take the upper side, the lower and the upper again,
// which makes two. In 6, -3, 4, -2, 6, 1, 7 nothing goes below -5, so there are none.
TEST(SpeechBand, ACrossingMustSwingBeyondTheHysteresisOnBothSides) {
    struct {
        const char* name;
        std::vector<std::int16_t> values;
        int hysteresis;
        int crossings;
    } const cases[] = {
        {"plain crossings", {5, -5, 5}, 0, 2},
        {"zeros between the sides still cross", {5, 0, 0, -5}, 0, 1},
        {"reaching the band's edge is not beyond it", {5, -5, 5}, 5, 0},
        {"a wide swing crosses", {6, 0, -6, 0, 6}, 5, 2},
        {"jitter inside the band never crosses", {6, -3, 4, -2, 6, 1, 7}, 5, 0},
        {"no side is known until the signal leaves the band", {0, 1, -1, 6, -6}, 5, 1},
        {"all inside", {1, -1, 1, -1}, 5, 0},
        {"empty", {}, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crossings_beyond(c.values.data(), 0, static_cast<int>(c.values.size()), c.hysteresis),
                  c.crossings);
    }
}

// Half a second of a 1 kHz tone, then a quarter of a second without it, again and again, over noise.
sample bursts(double tone, double noise, double gain_db = 0) {
    // Decibels become a factor on the amplitude: -24 gives 10 to the power -1.2, about 0.063 or
    // 1/16, which is the ratio the quieter recording is checked against.
    const double g = std::pow(10.0, gain_db / 20.0);
    unsigned state = 12345;
    return pairs_of(
        20 * 44100,
        [=, &state](int i) mutable {
            // The fixed seed gives the same hiss on each call, and unsigned overflow wraps by
            // definition. Sixteen bits of the state, 0 to 65535, are scaled to run from -1 to just
            // under 1 before noise multiplies them.
            state = state * 1103515245 + 12345;
            const double hiss = noise * (static_cast<double>((state >> 8) & 0xFFFF) / 32768.0 - 1.0);
            // 33075 pairs are three quarters of a second, and the tone sounds in the first 22050
            // of them.
            const double voice =
                (i % 33075) < 22050 ? tone * std::sin(2 * std::numbers::pi * 1000 * i / 44100.0) : 0;
            return static_cast<int>(g * (voice + hiss));
        },
        [](int) { return 0; });
}

TEST(Levels, TheBoundFollowsTheLevelAndSitsBetweenTheFloorAndTheSpeech) {
    const auto measure = [](const sample& s) {
        speech_band band;
        listen_to_speech_band(s, band);
        return estimate_levels(band, s.getLength());
    };
    const levels clean = measure(bursts(16000, 0));
    EXPECT_EQ(clean.noise_floor, 0);
    EXPECT_NEAR(clean.bound, clean.speech / 16.0, 1); // 24 dB below the speech, as 1500 is below full scale
    EXPECT_EQ(clean.hysteresis, 0);

    const levels quieter = measure(bursts(16000, 0, -24));
    EXPECT_NEAR(quieter.bound, clean.bound / 16.0, 2);

    for (const double noise : {1000.0, 4000.0, 8000.0}) {
        SCOPED_TRACE(noise);
        const levels noisy = measure(bursts(16000, noise));
        EXPECT_GT(noisy.noise_floor, 0);
        EXPECT_GT(noisy.bound, noisy.noise_floor); // noise alone stays below it
        EXPECT_LT(noisy.bound, noisy.speech);      // the voice reaches above it
        EXPECT_EQ(noisy.hysteresis, noisy.noise_floor);
    }

    // Digital silence, and the empty recording below, give no level to work from; the bound must
    // then be 1 and not 0.
    EXPECT_EQ(measure(pairs_of(
                          44100, [](int) { return 0; }, [](int) { return 0; }))
                  .bound,
              1);
    EXPECT_EQ(measure(sample()).bound, 1);
}

} // namespace
