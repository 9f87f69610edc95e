#pragma once

#include <vector>

#include "audio/sample.h"
#include "audio/sample_rate.h"

namespace yammo {

// How far each 10 ms of a recording rises above what stays steady in it: the adaptive analysis decides
// on this alone. Each frequency band has a floor of its own, what the band holds all through the
// 0.6 s before or all through the 0.6 s after (a sustained chord, hum, hiss, a drone), and a frame's
// activity is how far its bands rise beyond six times their floors, each against its own floor, averaged
// over the bands: a band that a loud tone fills counts for no more than any other. Speech comes and goes
// at the pace of syllables, so it stands out of its own floor; a steady sound never does, however loud.
// No level is fixed: the same recording 30 dB quieter gives the same activity.
//
//     speech_activity a;
//     measure_activity(input, a);
//     a.values[n];          // frame n: pairs a.first_pair(n) to a.last_pair(n)
struct speech_activity {
    static constexpr int hop = SAMPLE_RATE / 100; // pairs from one frame to the next
    static constexpr int span = 512;              // pairs a frame looks at
    std::vector<float> values;

    int frames() const { return static_cast<int>(values.size()); }
    static int first_pair(int n) { return n * hop; }
    static int last_pair(int n) { return n * hop + span - 1; }
    // The frame whose middle is nearest to `pair`.
    static int frame_at(int pair) { return pair < span / 2 ? 0 : (pair - span / 2 + hop / 2) / hop; }
};

void measure_activity(const sample& input, speech_activity& activity);

// The activity of a few 2 s stretches spread evenly over the recording (all of it, when short), one after
// the other: enough to tell whether it sounds like speech, at a cost that does not grow with its length.
void sample_activity(const sample& input, speech_activity& activity);

// Whether the activity moves at the pace of syllables (about 2 to 8 times a second) as speech does, in at
// least a fifth of its 2 s stretches. A steady tone, a drone or a chord bed does not.
bool sounds_like_speech(const speech_activity& activity);

} // namespace yammo
