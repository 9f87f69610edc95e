#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "audio/sample.h"
#include "synthesis/stretch_reader.h"

namespace yammo {

// The stretches of several recordings that the output of a corpus splices, read from their files once,
// only as far as they are needed, and handed to the renderer by the recording and the place they lie there.
//
//     const drawn_stretches drawn(sources, {{0, 0, 1}, {2, 441000, 22050}});
//     render_output(drawn, plan, sink);  // every splice of the plan one of those stretches
struct source_stretch {
    int source = 0;        // which of the sources
    std::int64_t from = 0; // its first pair, at 44100 in the recording; past the end it goes on from pair 0
    std::int64_t count = 0;
};

// A recording stretches are read from, and how many pairs the whole of it holds at 44100.
struct stretch_source {
    std::string name;
    int pairs = 0;
    // At another rate, its stretches converted to 44100 each alone, as the recording's own run converts
    // them, rather than taken from the whole of it converted.
    bool converted_alone = false;
};

class drawn_stretches : public stretch_reader {
  public:
    // Reads each stretch, each exactly the pairs the whole recording read at 44100 holds there (or, for a
    // source converted_alone, its pairs of that time converted to 44100 alone). A stretch of a recording
    // whose reader seeks exactly, at 44100, is read by seeking to it; any other recording (another rate,
    // Ogg, Opus, ...), or one whose decoder will not seek, is read whole, one at a time, and only its
    // stretches kept. The files that seek are read
    // on up to `jobs` of the run's threads (0: all of them). A stretch asked for twice is read once.
    drawn_stretches(const std::vector<stretch_source>& sources, const std::vector<source_stretch>& wanted,
                    int jobs = 0);

    // A stretch read, or one that lies inside a stretch read.
    std::span<const sample::value> stretch(int source, std::int64_t from, std::int64_t count,
                                           std::vector<sample::value>& scratch) const override;
    std::int64_t pairs(int source) const override;

  private:
    using key = std::tuple<int, std::int64_t, std::int64_t>; // recording, first pair, pairs
    std::vector<std::int64_t> sizes;
    std::map<key, std::vector<sample::value>> held; // the values of each stretch, left and right alternating
};

// Whether the stretches of the recording are read by seeking to them, as drawn_stretches reads them.
bool read_by_seeking(const stretch_source& source);

} // namespace yammo
