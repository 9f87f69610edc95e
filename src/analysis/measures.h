#pragma once

#include <cstdint>

#include "analysis/speech_band.h"
#include "audio/sample.h"
#include "audio/sample_rate.h"

namespace yammo {

class block_measures;

// A value beyond this, in either channel, makes a buffer loud.
constexpr int default_amplitude_bound = 1500;

// Silence: too short to judge, quiet in both channels, or loud but crossing zero too often (noise).
bool silent(const sample* buffer);

// Zero-crossing frequency of the left channel, in Hz.
float calcFrequency(const sample& buffer);

// The same two measures on a buffer given as an optional leading pair followed by `count` pairs of
// `input` from `start` on, without copying them into one.
struct stretch_view {
    const sample& input;
    bool has_lead;
    std::int32_t lead_left;
    std::int32_t lead_right;
    int start;
    int count;
};
bool silent(const stretch_view& view);
float calcFrequency(const stretch_view& view);

// How the two measures are made. By default as above; `amplitude_bound` replaces 1500. With a speech
// band, the adaptive way: on the band, not the pairs themselves, without the leading pair, loud only
// beyond the bound (the band holds nothing that crosses zero above 8000 Hz), and counting only the
// crossings that swing beyond the hysteresis on both sides.
// Blocks measured beforehand on the stretches' input, when given, answer for the pairs themselves.
struct silence_rule {
    int amplitude_bound = default_amplitude_bound;
    const speech_band* band = nullptr;
    int hysteresis = 0;
    const block_measures* blocks = nullptr;
};
bool silent(const sample* buffer, const silence_rule& rule);
bool silent(const stretch_view& view, const silence_rule& rule);
float calcFrequency(const stretch_view& view, const silence_rule& rule);

// The measures' two counts on `count` pairs of `input` from `start` on: whether a value in either
// channel lies beyond the bound, and the crossings between neighbours of the left channel.
bool loud_in(const sample& input, int start, int count, int amplitude_bound);
int crossings_in(const sample& input, int start, int count);

} // namespace yammo
