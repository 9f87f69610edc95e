#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/levels.h"
#include "analysis/pitch_classes.h"
#include "analysis/werd.h"

namespace yammo {

// What the analysis found, in figures: for the summary after it, and for the warnings when it found
// next to nothing.
struct findings {
    int pairs = 0;
    std::size_t words = 0;
    std::size_t pauses = 0;
    double mean_word_seconds = 0;
    double mean_pause_seconds = 0;
    double longest_word_seconds = 0;
    threshold_setting threshold;
    levels measured;     // when automatic
    int bound = 0;       // the bound in use
    int loudest = 0;     // the loudest value of the input, and what the quiet tenth of its 0.02 s chunks
    int noise_floor = 0; // reach in either channel; both measured only when a warning or no word needs them
    double min_word_seconds = 0; // words were longer than this
    pitch_bands bands;           // when there are words
    bool pauses_asked = false;
    bool enough_pauses = true; // for -p, as the analysis decided
    bool sounds_like_speech = true;
    bool recognised = false;  // the words came from the recogniser, which no threshold decides
    bool none_voiced = false; // by F0: there are words, and not one of them had a voiced frame
    // The words of each class, A first.
    std::array<std::size_t, max_class_count> class_sizes{};
};

// The summary's parts that the report gives too: the threshold in use ("auto (speech band: ...)" or the
// bound), and the class bounds ("120.5, 180.0 Hz", or "none, every word is F").
std::string threshold_text(const findings& f);
std::string class_bounds_text(const findings& f);

// How many of the words are in each class, A first.
std::array<std::size_t, max_class_count> class_sizes_of(const std::vector<werd>& words);

// What decided a recognised run's words, which no threshold does: the recogniser, with the speech band's
// levels when -t auto's activity took part ("the recogniser, within -t auto's speech activity (...)").
std::string recogniser_text(const findings& f);

} // namespace yammo
