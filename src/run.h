#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "analysis/werd.h"
#include "audio/sample.h"

// Everything one run works on, created once and handed from phase to phase.
struct run_objects {
    sample input;
    sample window;
    sample output;
    int position = 0;
    std::vector<werd> words;
    std::vector<werd> pauses;
    bool enough_pauses = false;
};

// What the user asked for, as the phases need it.
struct run_request {
    std::int64_t target_pairs = 0;
    bool use_pauses = false;
};

// Analysis and synthesis, in their fixed order, from `input` to `output`.
void perform_phases(run_objects& run, const run_request& request, std::ostream& out);
