#include "analysis/speech_activity.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
