#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/pitch_classes.h"
#include "synthesis/chain.h"
#include "synthesis/draws.h"
#include "synthesis/say_setting.h"
#include "synthesis/sentence_ends.h"

namespace yammo {

// How the sentences are made from what the analysis found: their classes, the grammar they walk, the
// draws, and how long the output is.
struct generation_settings {
    std::int64_t target_pairs = 0;
    bool use_pauses = false;
    draw_fn draw;
    std::optional<unsigned> seed; // the seed the draws come from, when known, for the records
    int fade_pairs = 0;           // the fade at both edges of every spliced piece
    bool exact = false;           // the output exactly target_pairs long
    class_setting classes;
    chain_setting chain;
    sentence_setting sentences;    // where the recording's sentences end, and how long a walk may grow
    std::optional<int> word_order; // set: sentences walk the recognised words in a chain of this order
    std::string follow_name;       // a recording whose class sequence the output follows; empty: none
    say_setting say;               // a text to say in place of the walks
};

// Why the settings cannot be used, in the words of the options that set them; empty when they can.
std::string problem_of(const generation_settings& s);

} // namespace yammo
