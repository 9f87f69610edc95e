#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "audio/input_source.h"
#include "audio/mapped_pairs.h"
#include "audio/sample.h"

namespace yammo {

// The formats a recording may come in, for messages and the help.
inline constexpr const char* readable_formats = "WAV, FLAC, MP3, Ogg, Opus, AIFF, CAF, W64 and RF64";

// Recordings in the containers that libsndfile reads besides RIFF WAVE (which has a reader of its
// own): RF64, W64, AIFF and AIFC, CAF, FLAC, Ogg Vorbis and Opus, MP3 and more. Decoded to 16-bit
// pairs at 44100 per second (another rate converted as it is decoded): a mono file on both channels,
// of more channels the first two.
struct other_format {
    int sample_rate = 0; // the file's own
    int channels = 0;
    int format = 0;                    // libsndfile's SF_FORMAT_* of container and encoding
    std::vector<std::string> warnings; // what was repaired, one line each
};

// A regular file open on `fd` (-1: none) that several decoders may read at once, and how many of the
// run's threads may decode it (0: all of them; 1: one decoder, as a stream is read).
struct decode_threads {
    int fd = -1;
    int jobs = 1;
    bool keep_rate = false; // the pairs at the recording's own rate, not converted to 44100
};

// Reads `size` bytes of `in` into `destination`; a format libsndfile cannot read is a yammo_error that
// names what the file looks like and says how to convert it. With `size` unknown_size, `in` is a stream
// read forward as it comes (FLAC can be). A file cut off short of what its header claims is read as
// far as it goes, with a warning; one with nothing decodable is refused. A length its header declares
// that the file's bytes cannot hold is not believed: the file is read to its end, with a warning.
// `progress`, when given, hears how far the reading has got, from 0 to 1. With `threads`, a format that
// seeks exactly is decoded in ranges on that many threads, into the same pairs. With `decoded`, the pairs
// go through that file as they are decoded, and `destination` is its mapping.
other_format read_other_format(std::istream& in, std::uint64_t size, const std::string& name,
                               sample& destination, const std::function<void(double)>& progress = {},
                               const decode_threads& threads = {}, pair_file* decoded = nullptr);

// What libsndfile makes of the first bytes of a stream, without its end: enough to know it is a
// recording, at a rate that can be converted, and how large a copy of it may grow. Refused as
// read_other_format refuses.
other_format recognise_other_format(const std::string& head, const std::string& name);

// The most bytes a recording in `format` can take before it passes the longest recording.
std::uint64_t largest_file_of(const other_format& format);

} // namespace yammo
