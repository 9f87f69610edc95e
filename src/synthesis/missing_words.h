#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "synthesis/stretch_reader.h"

namespace yammo {

// A word of a text that the recording never says, spoken from smaller pieces of it (its phones), when
// they can be found: the stretches to splice, in order.
struct taken_stretch {
    int source = 0; // the recording it lies in
    std::int64_t first = 0;
    std::int64_t count = 0;
};

// What a speller may read: the recordings' pairs, and how many there are.
struct spelling_context {
    const stretch_reader* recordings = nullptr;
    int sources = 0;
};

// The stretches that spell `word` (folded, as the text's words are matched), or nothing when it cannot
// be spelled; the word is then left out, with a warning naming it.
std::optional<std::vector<taken_stretch>> spell_missing(std::string_view word,
                                                        const spelling_context& context);

} // namespace yammo
