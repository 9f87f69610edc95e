#include "analysis/speech_activity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/parallel_for.h"

#include "support/degrade.h"
#include "support/recordings.h"
#include "support/spoken_truth.h"

using namespace yammo;

namespace {

sample noise_alone(double seconds) {
    sample silence;
    for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
        silence.add_pair(i % 2 == 0 ? 1000 : -1000, 0); // a level for the noise to be measured against
    }
    return degrade(silence, {degradation::white_noise, 0});
}

TEST(SpeechActivity, SpeechSoundsLikeSpeechAndSteadySoundsOrMusicAloneDoNot) {
    const std::string text = truth_texts()[0];
    for (const voice_setting& voice : truth_voices()) {
        SCOPED_TRACE(voice.name());
        const spoken_text talk = speak(text, voice);
        if (talk.words.empty()) {
            GTEST_SKIP() << "espeak-ng is needed";
        }
        for (const degraded& how : {degraded{degradation::none, 0}, degraded{degradation::chord_bed, 10},
                                    degraded{degradation::white_noise, 15}}) {
            SCOPED_TRACE(how.name());
            speech_activity a;
            measure_activity(degrade(talk.pairs, how), a);
            EXPECT_TRUE(sounds_like_speech(a));
        }
    }
    const struct {
        const char* what;
        sample recording;
    } not_speech[] = {
        {"a band of steady tones", tone_band(12)},
        {"a sustained chord bed", bed_alone(chord_bed_at, 12)},
        {"a plucked music bed", bed_alone(plucked_bed_at, 12)},
        {"white noise", noise_alone(12)},
    };
    for (const auto& [what, recording] : not_speech) {
        SCOPED_TRACE(what);
        speech_activity a;
        measure_activity(recording, a);
        EXPECT_FALSE(sounds_like_speech(a));
    }
}

// Loud bursts of noise at a syllable's pace, louder in the first minute than after it, so that what a
// measure kept from its earlier blocks would show in the later ones.
sample bursts_fading(int pairs) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-1000, 1000);
    sample s;
    for (int i = 0; i < pairs; ++i) {
        const bool burst = (i / 6000) % 3 == 0;
        const int level = i < 60 * 44100 ? 12 : 1;
        const int v = burst ? noise(random) * level : noise(random) / 20;
        s.add_pair(v, v);
    }
    return s;
}

TEST(SpeechActivity, AFrameDependsOnlyOnThePairsAroundItWhicheverBlockOrThreadMeasuresIt) {
    const int whole = 5000 * speech_activity::hop + speech_activity::span; // three blocks, the last short
    const int skipped = 3800;                                              // frames the tail leaves out
    const sample input = bursts_fading(whole);
    sample tail;
    for (int i = skipped * speech_activity::hop; i < whole; ++i) {
        tail.add_pair(input.getLeft(i), input.getRight(i));
    }
    speech_activity alone;
    measure_activity(tail, alone);
    // The tail's first frames lack the 0.6 s before them that a floor looks at; past that they agree.
    const int settled = 64;
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        use_threads(jobs);
        speech_activity a;
        measure_activity(input, a);
        ASSERT_EQ(a.frames(), skipped + alone.frames());
        for (int f = settled; f < alone.frames(); ++f) {
            ASSERT_EQ(a.values[static_cast<std::size_t>(skipped + f)],
                      alone.values[static_cast<std::size_t>(f)])
                << "frame " << skipped + f;
        }
    }
    use_threads(0);
}

// A channel wired backwards cancels in a sum, so the difference is taken: the activity of (v, -v) and of
// (-v, v) is that of (v, v), to the bit, and so is that of the channels swapped.
TEST(SpeechActivity, ChannelsInOppositePhaseGiveTheActivityOfChannelsInPhase) {
    const sample mono = bursts_fading(400 * speech_activity::hop);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> other(-300, 300);
    const auto made = [&](int left_sign, int right_sign, bool swapped) {
        sample s;
        random.seed(3);
        for (int i = 0; i < mono.getLength(); ++i) {
            const int v = mono.getLeft(i);
            const int w = v + other(random); // the channels differ a little, so a swap is a change
            s.add_pair(swapped ? right_sign * w : left_sign * v, swapped ? left_sign * v : right_sign * w);
        }
        speech_activity a;
        measure_activity(s, a);
        return a.values;
    };
    const std::vector<float> in_phase = made(1, 1, false);
    ASSERT_GT(*std::max_element(in_phase.begin(), in_phase.end()), 0.0F);
    EXPECT_EQ(made(1, -1, false), in_phase);
    EXPECT_EQ(made(-1, 1, false), in_phase);
    EXPECT_EQ(made(1, 1, true), in_phase);
    EXPECT_EQ(made(1, -1, true), in_phase);
}

} // namespace
