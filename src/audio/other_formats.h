#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

#include "audio/sample.h"

namespace yammo {

// Recordings in the containers that libsndfile reads besides RIFF WAVE (which has a reader of its
// own): RF64, W64, AIFF and AIFC, CAF, FLAC, Ogg Vorbis and Opus, MP3 and more. Decoded to 16-bit
// pairs at 44100 per second (another rate converted as it is decoded): a mono file on both channels,
// of more channels the first two.
struct other_format {
    int sample_rate = 0; // the file's own
    int channels = 0;
};

// Reads `size` bytes of `in` (seekable) into `destination`; a format libsndfile cannot read is a
// yammo_error that names what the file looks like and says how to convert it.
// `progress`, when given, hears how far the reading has got, from 0 to 1.
other_format read_other_format(std::istream& in, std::uint64_t size, const std::string& name,
                               sample& destination, const std::function<void(double)>& progress = {});

} // namespace yammo
