#pragma once

#include "audio/sample.h"

constexpr int SAMPLE_RATE = 44100;

// Silence: too short to judge, quiet in both channels, or loud but crossing zero too often (noise).
bool silent(const sample* buffer);

// Zero-crossing frequency of the left channel, in Hz.
float calcFrequency(const sample& buffer);
