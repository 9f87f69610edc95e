#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/analysis_settings.h"
#include "analysis/findings.h"

namespace yammo {

// A stretch of a recording, [start, end], both pairs in it.
struct analysed_stretch {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const analysed_stretch&) const = default;
};

// A word as its recording's analysis found it. The parts a run's settings do not ask for are unset, and
// in one analysis a part is set for every word or for none.
struct analysed_word {
    std::int64_t start = 0;
    std::int64_t end = 0;
    float freq = 0;                      // its pitch, by the measure the settings name
    char word_class = ' ';               // unset: a corpus gives the classes over all its recordings
    std::optional<analysed_stretch> cut; // where it is cut, when the settings widen the words
    std::optional<bool> voiced;          // by F0: whether it had a voiced frame
    std::optional<std::string> text;     // by the recogniser
    std::optional<double> confidence;    // by a recogniser that says how sure it is, from 0 to 1
};

// One recording's analysis, without its audio: what a corpus draws on, what the index keeps and what a
// front end is handed. Its JSON has one schema for all three (the manual gives it; the classes are not in
// it, since a corpus gives them):
//
//     const nlohmann::json kept = analysis_json(analysis);
//     recording_analysis back = analysis_from_json(kept, settings, bytes, declared); // or analysis_damaged
//
// Positions count pairs at 44100 from the recording's own start.
struct recording_analysis {
    int file_sample_rate = 0; // the file's own, before any resampling
    int file_channels = 0;
    std::int64_t pairs = 0;
    std::vector<analysed_word> words;     // in time order
    std::vector<analysed_stretch> pauses; // in time order
    std::optional<analysed_stretch> tone; // the room's own sound, when asked for and the recording has it
    findings found;                       // its figures, levels among them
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
