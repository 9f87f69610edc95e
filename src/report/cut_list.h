#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/run_record.h"

namespace yammo {

// One word (where it is cut: widened, if asked) or pause of the recording (what the widened words leave of
// it), as the label track and the cuts list them.
struct cut {
    int start;
    int end;
    bool is_word;
    char word_class;
    float frequency;
    std::string text;                 // what a recognised word says; empty otherwise
    std::optional<double> confidence; // how surely it was heard, when the recogniser said
};

// The words and pauses in the order of their starts (a word before a pause that starts with it); no two
// share a pair.
std::vector<cut> cut_list(const analysis_record& analysis);

} // namespace yammo
