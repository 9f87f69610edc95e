#pragma once

#include "support/spoken_truth.h"

namespace yammo {

// espeak-ng's words shaped as a human speaker's edges come: espeak-ng starts and stops its words
// crisply, where a voice rises over tens of milliseconds, lets a word's end die away, trails a fricative
// into the silence after it, breathes between phrases, and is heard in a room. The truth is the speaker's: a
// soft onset or a decay stays inside its word, a trailing fricative becomes part of it, a breath belongs to
// no word.
//
//     const spoken_text human = human_like(speak(text, voice));
//
// Deterministic: the same talk gives the same pairs.
spoken_text human_like(const spoken_text& crisp);

// How the shaping goes, under a quiet room's pink noise 35 dB below the talk.
constexpr int soft_onset_ms = 100;    // a word after a silence rises from 40 dB below over this long
constexpr int decay_ms = 80;          // one before a silence falls to 36 dB below over this long
constexpr int fricative_tail_ms = 90; // every other one trails a hiss this long into the silence
constexpr int breath_ms = 250;        // a silence of 0.4 s or more holds a breath this long

} // namespace yammo
