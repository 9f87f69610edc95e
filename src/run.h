#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/werd.h"
#include "audio/sample.h"
#include "synthesis/generation.h"
#include "synthesis/grammar.h"

// Everything one run works on, created once and handed from phase to phase.
struct run_objects {
    sample input;
    sample window;
    sample output;
    int position = 0;
    std::vector<werd> words;
    std::vector<werd> pauses;
    bool enough_pauses = false;
    grammar classes;
    class_lists class_words;
    std::vector<char> sentence;
};

// What the user asked for, as the phases need it.
struct run_request {
    std::string input_name; // for messages
    std::int64_t target_pairs = 0;
    bool use_pauses = false;
    draw_fn draw;
};

// Analysis and synthesis, in their fixed order, from `input` to `output`.
void perform_phases(run_objects& run, const run_request& request, std::ostream& out);
