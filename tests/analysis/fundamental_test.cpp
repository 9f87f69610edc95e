#include "analysis/fundamental.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

#include "analysis/measures.h"
#include "run.h"
#include "support/espeak_file.h"
#include "support/reference_pitch.h"

using namespace yammo;

namespace {

// Half a second of a tone at `hz` (or of hiss alone, at 0 Hz) with a hiss 26 dB below it.
sample tone(double hz, bool sawtooth) {
    std::mt19937 noise(7);
    std::normal_distribution<double> hiss(0.0, 500.0);
    sample s;
    for (int i = 0; i < SAMPLE_RATE / 2; ++i) {
        const double phase = std::fmod(hz * i / SAMPLE_RATE, 1.0);
        const double v = hz == 0 ? 0 : sawtooth ? 2 * phase - 1 : std::sin(2 * std::numbers::pi * phase);
        const auto value = static_cast<int>(std::lround(10000 * v + hiss(noise)));
        s.add_pair(value, value);
    }
    return s;
}

double miss(double measured, double truth) {
    return std::abs(measured - truth) / truth;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

TEST(Fundamental, TonesOfKnownPitchAreMetWithinThreePercentWhereTheCrossingsMissByMore) {
    for (const double hz : {82.0, 150.0, 220.0, 330.0, 600.0}) {
        for (const bool sawtooth : {false, true}) {
            SCOPED_TRACE(std::to_string(hz) + (sawtooth ? " Hz sawtooth" : " Hz sine"));
            const sample s = tone(hz, sawtooth);
            const auto f0 = fundamental_of(s, 0, s.getLength());
            ASSERT_TRUE(f0.has_value());
            EXPECT_LT(miss(*f0, hz), 0.03) << *f0;
            EXPECT_GT(miss(calcFrequency(s), hz), 0.03) << calcFrequency(s);
        }
    }
}

TEST(Fundamental, HissAndSilenceHaveNoVoicedFrame) {
    EXPECT_FALSE(fundamental_of(tone(0, false), 0, SAMPLE_RATE / 2).has_value());
    sample silence;
    for (int i = 0; i < 20000; ++i) {
        silence.add_pair(0, 0);
    }
    EXPECT_FALSE(fundamental_of(silence, 0, silence.getLength()).has_value());
    EXPECT_FALSE(fundamental_of(silence, 100, 100).has_value()); // an empty stretch

    // A word of hiss between two tones: flagged, with no frequency, and the tones keep theirs.
    sample three = tone(200, false);
    three.append(tone(0, false));
    three.append(tone(300, true));
    std::vector<werd> words{{0, 22050, 0.0F}, {22050, 44100, 0.0F}, {44100, 66150, 0.0F}};
    std::vector<bool> voiced;
    std::ostringstream out;
    measure_fundamentals(three, words, voiced, out);
    EXPECT_EQ(voiced, (std::vector<bool>{true, false, true}));
    EXPECT_NEAR(words[0].get_freq(), 200, 6);
    EXPECT_EQ(words[1].get_freq(), 0.0F);
    EXPECT_NEAR(words[2].get_freq(), 300, 9);
    EXPECT_EQ(out.str(), "calculating fundamental frequencies of words...done.\n");
}

// espeak-ng at low, middle and high pitch: the median word's F0 agrees with an independent meter's, and
// the words' median follows the voice up; the crossing frequency follows the hiss and formants.
TEST(Fundamental, SpeechAtSetPitchesIsMetWithinThreePercent) {
    std::vector<double> medians;
    for (const int pitch : {15, 50, 85}) {
        SCOPED_TRACE("espeak-ng -p " + std::to_string(pitch));
        run_objects run;
        run.input =
            spoken_recording("Stay with us. The phones are open, and the coffee is still hot. Our first "
                             "caller is on the line from the harbour.",
                             "-v en-us -s 130 -g 30 -p " + std::to_string(pitch));
        if (run.input.getLength() == 0) {
            GTEST_SKIP() << "espeak-ng is needed";
        }
        run_request request;
        request.pitch = pitch_measure::f0;
        std::ostringstream ignored;
        analyse_recording(run, request, ignored);
        ASSERT_GE(run.words.size(), 4U);
        // Each word's miss against the meter, and the median word's: a word that glides may be met
        // on other frames by the two, so that the median of the words' pitches swaps places.
        std::vector<double> f0;
        std::vector<double> f0_misses;
        std::vector<double> crossing_misses;
        for (std::size_t k = 0; k < run.words.size(); ++k) {
            const werd& w = run.words[k];
            const auto truth = reference_f0(run.input, w.get_start(), w.get_end());
            if (!run.voiced[k] || !truth) {
                continue;
            }
            f0.push_back(w.get_freq());
            f0_misses.push_back(miss(w.get_freq(), *truth));
            crossing_misses.push_back(miss(calcFrequency(stretch_view{run.input, false, 0, 0, w.get_start(),
                                                                      w.get_end() - w.get_start()}),
                                           *truth));
        }
        ASSERT_GE(f0.size(), 4U);
        EXPECT_LT(median(f0_misses), 0.03);
        EXPECT_GT(median(crossing_misses), 0.03);
        medians.push_back(median(f0));
    }
    EXPECT_LT(medians[0] * 1.2, medians[1]);
    EXPECT_LT(medians[1] * 1.2, medians[2]);
}

// A low voice, then a high one, saying the same words: by F0 every word of the low voice lies in a
// lower class than any of the high one's, which the crossings do not manage.
TEST(Fundamental, ALowAndAHighVoiceSayingTheSameWordsLandInClassesApart) {
    sample both;
    int junction = 0;
    for (const int pitch : {20, 80}) {
        const sample voice =
            spoken_recording("Good morning, and welcome back to the show. Today we are talking "
                             "about the weather, and the traffic on the bridge.",
                             "-v en-us -s 160 -g 10 -p " + std::to_string(pitch));
        if (voice.getLength() == 0) {
            GTEST_SKIP() << "espeak-ng is needed";
        }
        both.append(voice);
        junction = junction == 0 ? both.getLength() : junction;
    }
    for (const pitch_measure measure : {pitch_measure::zc, pitch_measure::f0}) {
        run_objects run;
        run.input = sample(both);
        run_request request;
        request.pitch = measure;
        std::ostringstream ignored;
        analyse_recording(run, request, ignored);
        char highest_low = 'A';
        char lowest_high = 'F';
        for (const werd& w : run.words) {
            if (w.get_end() <= junction) {
                highest_low = std::max(highest_low, w.get_word_class());
            } else if (w.get_start() >= junction) {
                lowest_high = std::min(lowest_high, w.get_word_class());
            }
        }
        if (measure == pitch_measure::f0) {
            EXPECT_LT(highest_low, lowest_high);
        } else {
            EXPECT_GE(highest_low, lowest_high);
        }
    }
}

} // namespace
