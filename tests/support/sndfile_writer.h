#pragma once

#include <string>

#include "audio/sample.h"

namespace yammo {

// Writes `pairs` with libsndfile in the container and encoding `format` (SF_FORMAT_*) at `rate`: both
// channels, or with `channels` 1 the left alone. `variable` asks a lossy encoder for a variable
// bitrate. False when this libsndfile cannot write it.
bool write_with_libsndfile(const std::string& path, const sample& pairs, int format, int rate = 44100,
                           int channels = 2, bool variable = false);

} // namespace yammo
