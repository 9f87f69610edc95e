#pragma once

#include "audio/sample.h"

// Converts pairs recorded at `from_rate` pairs per second to `to_rate`, keeping the duration.
sample resample(const sample& source, double from_rate, double to_rate);
