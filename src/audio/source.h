#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/frame_reader.h"
#include "audio/input_source.h"
#include "audio/sample.h"

namespace yammo {

// The one place a recording is opened, sniffed and handed to its reader: a 16-bit stereo WAV at 44100
// is mapped as it lies; any other RIFF WAVE goes to WavFileForIO's reader, every other container to
// libsndfile (audio/other_formats), and the pairs of either are decoded into a temporary file that is
// mapped (audio/mapped_pairs). Another rate is converted to 44100 as it is decoded, unless the read keeps
// it (read_settings::keep_rate; a 16-bit stereo WAV is then mapped at any rate). Standard input, a
// pipe or a device is decoded as it arrives where its container allows that, and is otherwise copied to
// a temporary file first: never held whole in memory.
//
//     source_info in = read_recording_pairs(path, pairs, {jobs, progress});   // "-" is standard input
//     in.warnings;                                                            // what was repaired
//     std::unique_ptr<frame_reader> r = open_reader(path);                    // frames, by seeking
struct source_info {
    int sample_rate = 0; // the recording's own
    int channels = 0;
    std::vector<std::string> warnings; // what was repaired while reading, one line each
};

struct read_settings {
    // How many of the run's threads may decode a file that seeks exactly, or convert its rate (0: all of
    // them); 1 reads it on one, as a stream is read.
    int jobs = 1;
    std::function<void(double)> progress = {}; // how far the reading has got, from 0 to 1
    // The pairs at the recording's own rate (the sample says which), not converted to 44100.
    bool keep_rate = false;
};

// Which reader takes a recording, by its first bytes.
enum class container {
    riff_wave, // and a start of one too short to tell, which the WAV reader refuses in its own words
    flac,      // libsndfile's, and readable as it arrives
    other,     // libsndfile's, which must seek
};
container container_of(std::string_view first_bytes);

source_info read_recording_pairs(const std::string& path, sample& destination, const read_settings& how = {});
// The same from a file or a stream already open; `name` names it in messages.
source_info read_recording_pairs(input_source& source, const std::string& name, sample& destination,
                                 const read_settings& how = {});
// The same from `size` bytes of `in`, held in memory as they are decoded; with `size` unknown_size, `in`
// is a stream read forward once, as it arrives.
source_info read_recording_pairs(std::istream& in, std::uint64_t size, const std::string& name,
                                 sample& destination, const read_settings& how = {});

// A reader of the recording's frames, chosen as the whole read chooses: a 16-bit stereo WAV at 44100
// mapped, any other RIFF WAVE by the RIFF reader, every other container by libsndfile, and standard input,
// a pipe or a device as a stream (or from a copy, for a container that must seek). Refused, where the
// recording cannot be read, as the whole read refuses it.
std::unique_ptr<frame_reader> open_reader(const std::string& name);
// The same for a file or a stream already open; `name` names it in messages.
std::unique_ptr<frame_reader> open_reader(input_source source, const std::string& name);

} // namespace yammo
