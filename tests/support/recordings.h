#pragma once

#include "audio/sample.h"

namespace yammo {

// Tones of eight pitches, 0.4 to 0.55 s each, every one followed by a silence of 0.1 to 0.26 s: 16 words
// and more than ten pauses. The silences are a quiet ramp rather than zeros, so that every stretch of
// the recording differs from every other and a spliced piece shows where it came from.
sample tone_recording();

// `seconds` of what is not speech, about 20 dB below full scale: a band of eight steady tones from 600
// to 2400 Hz (a modem's carrier, a drone), or one of the music beds alone (a degrade.h bed function).
sample tone_band(double seconds);
sample bed_alone(double (*bed)(int pair), double seconds);

} // namespace yammo
