#pragma once

#include <string>

#include "audio/sample.h"

namespace yammo {

// Degraded copies of a recording, as real ones come: quieter, under noise, hum or music. Every level is
// in dB against the recording's own RMS level. Deterministic: the same call gives the same pairs.
enum class degradation {
    none,
    gain,
    white_noise,
    pink_noise,
    hum_50,
    hum_60,
    dither,
    music_bed,
    chord_bed,
    mp3
};

struct degraded {
    degradation kind = degradation::none;
    double db = 0; // the gain, or how far below the speech the added sound lies (for mp3: white noise, as
                   // under a radio stream, before it is encoded at 64 kb/s and decoded again)
    std::string name() const;
};

sample degrade(const sample& clean, const degraded& how);

// Four plucked notes a chord, a new chord every 1.5 s, plucked every 0.375 s. RMS about 1, one value a pair.
double plucked_bed_at(int pair);

// Three sustained sines a chord, a new chord every 2.5 s with a 50 ms crossfade: a pad or an organ under
// the voice, steady where the plucked bed comes and goes. RMS about 1, one value a pair.
double chord_bed_at(int pair);

} // namespace yammo
