#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// Each recording read whole and its phones heard, once, on the first word spelled from it.
struct heard_phones;
std::shared_ptr<heard_phones> phones_to_hear();

// What a speller may read: the recordings' pairs, and how many there are. A recording the reader
// holds whole (a single recording in memory) is read from it; any other from its file.
struct spelling_context {
    const stretch_reader* recordings = nullptr;
    int sources = 0;
    std::vector<std::string> files; // each recording's file, read where the reader does not hold it
    std::string model_dir;          // the speech model; empty: the package's
    int jobs = 0;
    std::shared_ptr<heard_phones> heard; // filled on the first word spelled
};

// The stretches that spell `word` (folded, as the text's words are matched) from the first recording
// whose phones hold it, or nothing when none can; the word is then left out, with a warning naming it.
std::optional<std::vector<taken_stretch>> spell_missing(std::string_view word,
                                                        const spelling_context& context);

} // namespace yammo
