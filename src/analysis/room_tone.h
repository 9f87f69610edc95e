#pragma once

#include "audio/sample.h"

namespace yammo {

// The recording's own quietest stretch, where nobody speaks and the room goes on: what a gap of the
// output is filled with instead of digital silence.
struct room_tone {
    int start = 0;
    int length = 0; // 0: the recording is too short to have one
};

// How long the stretch is: long enough to loop without a listener hearing the loop.
constexpr int room_tone_pairs = 44100 / 2;

// The quietest stretch of room_tone_pairs in `input`, by its energy over 0.02 s chunks, among those
// where no chunk is digital silence (an edit's gap is no room); the quietest of all when every
// stretch has one.
room_tone find_room_tone(const sample& input);

} // namespace yammo
