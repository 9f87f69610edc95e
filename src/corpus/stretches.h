#pragma once

#include <string>
#include <vector>

#include "audio/sample.h"

namespace yammo {

// Stretches of several recordings gathered into one compact sample, read from their files only as far
// as they are needed: what the output of a corpus is spliced from.
//
//     std::vector<source_stretch> wanted{{0, 0, 1}, {2, 441000, 22050}};
//     sample gathered = gather_stretches(names, wanted);  // wanted[k] at wanted[k].at on
struct source_stretch {
    int source = 0; // which of the names
    int from = 0;   // its first pair, at 44100 in the recording; past the end it goes on from pair 0
    int count = 0;
    int at = 0; // where it lies in the gathered sample: set by gather_stretches, one after the other
};

// A recording stretches are read from, and how many pairs the whole of it holds at 44100.
struct stretch_source {
    std::string name;
    int pairs = 0;
};

// The stretches, each exactly the pairs the whole recording read at 44100 holds there. A stretch of a
// recording whose reader seeks exactly, at 44100, is read by seeking to it; any other recording (another
// rate, whose conversion starts only at the start, Ogg, Opus, ...), or one whose decoder will not seek,
// is read whole, one at a time, and only its stretches kept. The files that seek are read on up to `jobs`
// of the run's threads (0: all of them).
sample gather_stretches(const std::vector<stretch_source>& sources, std::vector<source_stretch>& wanted,
                        int jobs = 0);

// Whether the stretches of the recording are read by seeking to them, as gather_stretches reads them.
bool read_by_seeking(const stretch_source& source);

} // namespace yammo
