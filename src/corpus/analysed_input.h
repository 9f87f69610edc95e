#pragma once

#include <string>
#include <vector>

#include "analysis/recording_analysis.h"
#include "analysis/room_tone.h"
#include "analysis/werd.h"
#include "analysis/word_edges.h"

namespace yammo {

struct run_request;

// One recording of a corpus as its analysis left it: what the corpus draws on, without the audio.
// Positions count pairs at 44100 from the recording's own start.
struct analysed_input {
    std::string name;
    int file_sample_rate = 0; // the file's own, before any resampling
    int file_channels = 0;
    int pairs = 0;
    std::vector<werd> words;      // in time order, with their frequencies; the corpus gives the classes
    std::vector<werd> pauses;     // in time order
    std::vector<word_edge> edges; // where each word is cut, when widened; empty: at its record
    std::vector<bool> voiced;     // by F0 only: whether each word had a voiced frame
    std::vector<std::string> word_texts; // by the recogniser only
    room_tone tone;                      // found only when gaps are to be filled with it
    // By the recogniser: how surely each was heard, from 0 to 1.
    std::vector<double> word_confidences;
    findings found;
    std::string warnings; // what reading and analysing it warned of, lines ready for standard error
};

// The recording's analysis as a value of its own, and back. The value's positions fit the corpus's
// counts when they lie within a recording the program holds, as analysis_from_json checks.
recording_analysis analysis_of(const analysed_input& in);
analysed_input input_of(recording_analysis&& analysis, std::string name);

} // namespace yammo
