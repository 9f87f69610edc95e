#include "analysis/analysis_settings.h"

#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "analysis/adaptive_segmentation.h"
#include "analysis/segmentation.h"

namespace yammo {

namespace {

using json = nlohmann::json;

json optional_json(const std::optional<int>& value) {
    return value ? json(*value) : json(nullptr);
}

const char* name_of(pitch_measure pitch) {
    switch (pitch) { // no default: a measure added later is a warning here until it is named
    case pitch_measure::zc:
        return "zc";
    case pitch_measure::f0:
        return "f0";
    }
    return "";
}

} // namespace

int shortest_word_ms(const analysis_settings& s) {
    const int fixed_min_word_ms = static_cast<int>(std::lround(min_word_seconds * 1000));
    return s.min_word_ms.value_or(s.threshold.automatic ? auto_min_word_ms : fixed_min_word_ms);
}

std::string problem_of(const analysis_settings& s) {
    if (!s.threshold.automatic && (s.threshold.bound < 1 || s.threshold.bound > highest_threshold)) {
        return "a threshold is auto or a whole number from 1 to " + std::to_string(highest_threshold) +
               ", not " + std::to_string(s.threshold.bound);
    }
    if (s.min_word_ms && (*s.min_word_ms < shortest_min_word_ms || *s.min_word_ms > longest_min_word_ms)) {
        return "--min-word: a shortest word is a whole number of milliseconds from " +
               std::to_string(shortest_min_word_ms) + " to " + std::to_string(longest_min_word_ms) +
               ", not " + std::to_string(*s.min_word_ms);
    }
    if (s.max_word_ms && *s.max_word_ms != 0 &&
        (*s.max_word_ms < shortest_max_word_ms || *s.max_word_ms > longest_max_word_ms)) {
        return "--max-word: a longest word is a whole number of milliseconds from " +
               std::to_string(shortest_max_word_ms) + " to " + std::to_string(longest_max_word_ms) +
               " (or 0, never), not " + std::to_string(*s.max_word_ms);
    }
    if (s.min_confidence && !s.recognise) {
        return "--min-confidence keeps the words the recogniser is sure of: it needs --recognise";
    }
    if (s.min_confidence && !(*s.min_confidence >= 0 && *s.min_confidence <= 1)) {
        std::ostringstream given;
        given << *s.min_confidence;
        return "--min-confidence: a confidence is a number from 0 to 1, not " + given.str();
    }
    if (s.edges.pad_pairs < 0) {
        return "--pad: a pad cannot be negative: " + std::to_string(s.edges.pad_pairs) + " pairs";
    }
    if (s.max_word_ms.value_or(0) == 0) {
        return "";
    }
    // A word is split only into parts no shorter than the shortest word kept.
    const int shortest = shortest_word_ms(s);
    if (*s.max_word_ms >= shortest) {
        return "";
    }
    const std::string whose = s.min_word_ms           ? "--min-word"
                              : s.threshold.automatic ? "the default with -t auto"
                                                      : "the default with a fixed threshold";
    return "--max-word " + std::to_string(*s.max_word_ms) + " is shorter than the shortest word, " +
           std::to_string(shortest) + " ms (" + whose +
           "): no word can be split below it; give a --max-word of at least " + std::to_string(shortest) +
           " or a lower --min-word";
}

json settings_json(const analysis_settings& s) {
    // Bound by name, so that a field added to any of these structs and not written here fails to build:
    // a setting missing here would let the index hand back analyses made without it.
    const auto& [threshold, min_word_ms, max_word_ms, pitch, edges, recognise, model_dir, min_confidence,
                 room_tone] = s;
    const auto& [automatic, bound] = threshold;
    const auto& [pad_pairs] = edges;
    // What --edges once set, written as it was when not given, so that an index made before it went
    // still answers for every analysis it did not change.
    constexpr bool follow_sibilants = false;
    constexpr int noise_floor = 0;
    json written = {
        {"threshold", {{"automatic", automatic}, {"bound", bound}}},
        {"min_word_ms", optional_json(min_word_ms)},
        {"max_word_ms", optional_json(max_word_ms)},
        {"pitch", name_of(pitch)},
        {"edges",
         {{"pad_pairs", pad_pairs}, {"follow_sibilants", follow_sibilants}, {"noise_floor", noise_floor}}},
        {"recognise", recognise},
        {"model_dir", model_dir},
        {"room_tone", room_tone}};
    // Only when given, so that an index made before the setting existed is still used without it.
    if (min_confidence) {
        written["min_confidence"] = *min_confidence;
    }
    return written;
}

} // namespace yammo
