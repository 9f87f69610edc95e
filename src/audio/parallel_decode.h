#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/frame_reader.h"
#include "audio/sample_rate.h"

namespace yammo {

// Decodes a recording that can seek to any frame in ranges, each on a thread with a decoder of its
// own, and converts it to 44100 pairs a second as it goes; every range's pairs go straight to their
// place. Neighbouring ranges decode a stretch in common and must agree on it, so a decoder that does not
// land exactly where it seeks is caught, and the caller decodes on one decoder instead.
//
//     ranged_recording r{[&] { return open_wav_frames(fd, ...); }, frames, rate, mono, preroll};
//     const std::int64_t pairs = converted_length(frames, rate);   // room for this many
//     if (!decode_in_ranges(r, jobs, write, progress)) { /* one decoder */ }

struct ranged_recording {
    std::function<std::unique_ptr<frame_reader>()> open; // called once by each thread: a reader of its own
    std::int64_t frames = 0;                             // as the header declares them
    int rate = 0;
    bool mono = false;             // both values of every pair the same: converted once
    std::int64_t preroll = 0;      // frames decoded and dropped before each range, for a decoder with memory
    std::int64_t range_frames = 0; // each range's length; 0: chosen from the length and the threads
    bool keep_rate = false;        // the pairs at the recording's own rate, not converted to 44100
    int pair_rate() const { return keep_rate ? rate : SAMPLE_RATE; }
};

// Where pairs go: called from several threads at once, never twice for the same pair.
using pair_writer =
    std::function<void(std::int64_t first_pair, const std::int16_t* pairs, std::size_t count)>;

// How many pairs at `to` (44100) a second `frames` at `rate` become, as one converter makes them.
std::int64_t converted_length(std::int64_t frames, int rate, int to = SAMPLE_RATE);

// The first pair of each range that decode_in_ranges(recording, jobs, ...) writes, in order: a range's
// pairs all go in one call to the writer or several, from one thread.
std::vector<std::int64_t> range_first_pairs(const ranged_recording& recording, int jobs);

// Writes all converted_length(frames, rate, pair_rate()) pairs on up to `jobs` of the run's threads (0: all
// of them). False, with some pairs written, when the file does not hold exactly `frames` or two ranges
// disagree where they overlap. `progress`, when given, hears from the calling thread how far it has got, from
// 0 to 1.
bool decode_in_ranges(const ranged_recording& recording, int jobs, const pair_writer& write,
                      const std::function<void(double)>& progress = {});

} // namespace yammo
