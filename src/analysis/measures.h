#pragma once

#include <cstdint>

#include "audio/sample.h"

constexpr int SAMPLE_RATE = 44100;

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
