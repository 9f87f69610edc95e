#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/analysis_settings.h"
#include "analysis/findings.h"
#include "analysis/room_tone.h"
#include "analysis/werd.h"
#include "analysis/word_edges.h"

namespace yammo {

// One recording's analysis, without its audio: what a corpus draws on, what the index keeps and what a
// front end is handed. Its JSON has one schema for all three (the manual gives it):
//
//     const nlohmann::json kept = analysis_json(analysis);
//     recording_analysis back = analysis_from_json(kept, settings, bytes, declared); // or analysis_damaged
//
// Positions count pairs at 44100 from the recording's own start; a word, pause or edge holds both its
// first and its last pair.
struct recording_analysis {
    int file_sample_rate = 0; // the file's own, before any resampling
    int file_channels = 0;
    int pairs = 0;
    std::vector<werd> words;      // in time order, with their frequencies; the corpus gives the classes
    std::vector<werd> pauses;     // in time order
    std::vector<word_edge> edges; // where each word is cut, when widened; empty: at its record
    std::vector<bool> voiced;     // by F0 only: whether each word had a voiced frame
    std::vector<std::string> word_texts; // by the recogniser only
    room_tone tone;                      // found only when gaps are to be filled with it
    findings found;
    std::string warnings; // what reading and analysing it warned of, lines ready for standard error
};

// What a recording's header declares, where reading it is cheap: its rate, its channels and its length
// in pairs at 44100.
struct declared_length {
    int sample_rate = 0;
    int channels = 0;
    double pairs = 0;
};

// What is wrong with an analysis read from JSON, in a few words ("word 3 ends before it starts").
class analysis_damaged : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

nlohmann::json analysis_json(const recording_analysis& a);

// The analysis `value` holds, checked against itself, against the `settings` it was made with (edges only
// when they widen the words, voicing only by F0, texts only by the recogniser, a room tone only when
// asked for) and against its recording: `recording_bytes` long, and what its header `declared`, when
// known. Anything missing, of the wrong kind, out of range or inconsistent is an analysis_damaged: the
// value may come from anyone. The figures no JSON keeps are read off the rest, or the settings.
recording_analysis analysis_from_json(const nlohmann::json& value, const analysis_settings& settings,
                                      std::uintmax_t recording_bytes,
                                      const std::optional<declared_length>& declared);

} // namespace yammo
