#pragma once

#include <string>

#include "audio/output_format.h"
#include "synthesis/render_settings.h"

namespace yammo {

// What is written, where and how: the output, the cuts and the records that describe the run.
struct output_settings {
    std::string output_name; // empty: no output, only the cuts
    output_format format = output_format::wav;
    output_shape shape;    // the rate and channels of the output and the cuts
    std::string split_dir; // every word and pause as a file of its own there; empty: not wanted
    output_format split_format = output_format::wav; // the cuts', which --format alone sets
    // Files that describe the run, written after the output; empty: not wanted.
    std::string json_name;
    std::string labels_name;
    std::string output_labels_name;
    std::string report_name;
    // Sentences written as they are made, until stopped or the length asked for; paced to the clock
    // when realtime.
    bool endless = false;
    bool realtime = false;
};

// Why the output cannot be written so, with the render it is written from, in the words of the options
// that set them; empty when it can. An endless output is written as it is made, so nothing may need the
// whole of it: not the records that list its pieces, not a loudness measured over it.
std::string problem_of(const output_settings& o, const render_settings& render);

// Why the output's rate, asked for, cannot be encoded in the output's format or the cuts'; empty when it
// can. Only a rate that was asked for is checked: the default leaves a format its own (Opus's 48000).
std::string rate_problem(const output_settings& o);

} // namespace yammo
