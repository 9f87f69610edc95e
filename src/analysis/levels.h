#pragma once

#include <vector>

#include "analysis/measures.h"
#include "analysis/speech_band.h"

namespace yammo {

// How the words are found: chunks louder than a fixed bound, or the adaptive analysis, which reads
// everything off the recording (speech_activity).
struct threshold_setting {
    bool automatic = false;
    int bound = default_amplitude_bound; // when not automatic
};

// What the adaptive analysis reads off the speech band, on its scale: the hysteresis its word pitches
// are counted with, and the levels its summary gives. The words themselves come from the activity.
struct levels {
    int noise_floor = 0; // what the quiet tenth of its chunks reach: hiss, hum, a music bed, or nothing
    int speech = 0;      // what the loud tenth of its chunks well above that floor reach
    int bound = 1;       // the band's silence test, for a chunk that reaches beyond it
    int hysteresis = 0;  // a zero crossing counts only when the signal swings beyond it on both sides
};

// The bound sits 24 dB below the speech, as the fixed bound does for speech near full scale, but at least
// 3 dB above the noise floor, and midway (in dB) between the two when they are closer than 6 dB.
levels estimate_levels(const speech_band& band, int pairs);

// What the quiet tenth of the chunks reach, from each chunk's peak: the noise floor; 0 for none.
int noise_floor_of(std::vector<int> chunk_peaks);

} // namespace yammo
