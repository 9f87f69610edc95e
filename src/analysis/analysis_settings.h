#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "analysis/fundamental.h"
#include "analysis/levels.h"
#include "analysis/word_edges.h"

namespace yammo {

// Everything that shapes what one recording's analysis finds: its words and pauses, their pitches, where
// they are cut, and its room tone. The classes are not among them: a corpus sorts the words of all its
// recordings together, so no recording's analysis holds them. How many threads share the work is not
// either: the recogniser decodes the same pieces whatever their number.
struct analysis_settings {
    threshold_setting threshold;
    std::optional<int> min_word_ms; // words shorter are dropped; unset: the mode's own
    std::optional<int> max_word_ms; // longer ones are split; unset: the mode's own
    pitch_measure pitch = pitch_measure::zc;
    edge_setting edges;     // how the words are widened where they are cut; the floor is measured
    bool recognise = false; // the words from the speech recogniser, not the silence test
    std::string model_dir;  // its model; empty: the package's
    // Its words heard less surely than this (0 to 1) are left out; unset: none.
    std::optional<double> min_confidence;
    bool room_tone = false; // the room's own sound found, to fill gaps of digital silence with
};

// The word lengths the settings take, in milliseconds (a longest word of 0 is never split), and the
// fixed thresholds: 1 to the loudest value.
constexpr int shortest_min_word_ms = 10;
constexpr int longest_min_word_ms = 5000;
constexpr int shortest_max_word_ms = 100;
constexpr int longest_max_word_ms = 60000;
constexpr int highest_threshold = 32767;

// The shortest word kept with these settings, in milliseconds: --min-word's, or the threshold's default.
int shortest_word_ms(const analysis_settings& s);

// Why the settings cannot be used, out of range or not together, in the words of the options that set
// them; empty when they can.
std::string problem_of(const analysis_settings& s);

// Every field of the settings, by name, nested ones as objects: what an analysis made with them is known
// by. A field added to any of them and not written here fails to build. One added later is written only
// when given, so that the index's entries made before it stay in use.
nlohmann::json settings_json(const analysis_settings& s);

} // namespace yammo
