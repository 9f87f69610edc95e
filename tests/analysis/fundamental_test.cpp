#include "analysis/fundamental.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <sstream>

#include "analysis/aubio_library.h"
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

// A frame as aubio's pitch object measures it, asked for yinfast in Hz with a -70 dB silence: what the
// detector that calls yinfast itself must give, to the bit.
class aubio_pitch_object_frames {
  public:
    aubio_pitch_object_frames()
        : lib(aubio()), pitch(lib.new_aubio_pitch("yinfast", f0_frame_pairs, f0_frame_pairs, SAMPLE_RATE),
                              lib.del_aubio_pitch),
          in(lib.new_fvec(f0_frame_pairs), lib.del_fvec), out(lib.new_fvec(1), lib.del_fvec) {
        lib.aubio_pitch_set_unit(pitch.get(), "Hz");
        lib.aubio_pitch_set_silence(pitch.get(), -70.0F);
    }

    std::optional<float> frame(const sample& input, int first) {
        for (int k = 0; k < f0_frame_pairs; ++k) {
            const int at = first + k;
            in->data[k] =
                at >= 0 && at < input.getLength() ? static_cast<smpl_t>(input.getLeft(at)) / 32768.0F : 0.0F;
        }
        lib.aubio_pitch_do(pitch.get(), in.get(), out.get());
        const float f = out->data[0];
        if (lib.aubio_pitch_get_confidence(pitch.get()) < 0.85F || f < lowest_f0 || f > highest_f0) {
            return std::nullopt;
        }
        return f;
    }

  private:
    const aubio_functions& lib;
    std::unique_ptr<aubio_pitch_t, void (*)(aubio_pitch_t*)> pitch;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> in;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> out;
};

// Tones, hiss and a voice at levels around the silence's edge (an RMS of 10 is -70 dB), every frame at
// odd offsets and across both ends of the recording.
TEST(Fundamental, EveryFrameIsMeasuredAsAubiosPitchObjectMeasuresIt) {
    std::vector<sample> recordings;
    for (const double amplitude : {10000.0, 300.0, 16.0, 14.0, 12.0, 3.0}) {
        std::mt19937 noise(11);
        std::normal_distribution<double> hiss(0.0, amplitude / 20);
        for (const double hz : {0.0, 97.0, 240.0, 610.0}) {
            sample s;
            for (int i = 0; i < 12000; ++i) {
                const double v =
                    hz == 0 ? 0 : std::sin(2 * std::numbers::pi * std::fmod(hz * i / SAMPLE_RATE, 1.0));
                const auto value = static_cast<int>(std::lround(amplitude * v + hiss(noise)));
                s.add_pair(value, -value);
            }
            recordings.push_back(std::move(s));
        }
    }
    const sample spoken = spoken_recording("Stay with us, the lines are open.", "-v en-us -s 150");
    if (spoken.getLength() > 0) {
        recordings.push_back(spoken);
    }
    aubio_pitch_object_frames reference;
    int voiced = 0;
    int unvoiced = 0;
    for (std::size_t r = 0; r < recordings.size(); ++r) {
        const sample& s = recordings[r];
        for (int first = -1500; first < s.getLength() + 500; first += 733) {
            SCOPED_TRACE("recording " + std::to_string(r) + ", frame from " + std::to_string(first));
            const auto expected = reference.frame(s, first);
            const auto measured = frame_fundamental(s, first);
            ASSERT_EQ(measured.has_value(), expected.has_value());
            if (expected) {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(*measured), std::bit_cast<std::uint32_t>(*expected));
            }
            ++(expected ? voiced : unvoiced);
        }
    }
    EXPECT_GT(voiced, 20);
    EXPECT_GT(unvoiced, 20);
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
