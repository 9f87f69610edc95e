#pragma once

#include <cstdint>
#include <string>

#include "analysis/analysis_settings.h"
#include "audio/sample_rate.h"
#include "audio/wav_writer.h"
#include "request/output_settings.h"
#include "synthesis/generation_settings.h"
#include "synthesis/render_settings.h"

namespace yammo {

// What the user asked for, in the parts each stage takes (each checked by its own problem_of), and what
// belongs to the run alone.
struct run_request : analysis_settings, generation_settings, render_settings, output_settings {
    std::string input_name;
    bool live_progress = false; // counters for long steps, for a person at a terminal
    bool summary = false;       // what the analysis found, after it, on the transcript
    int jobs = 0;               // the threads the work is shared among; 0: one per core
    // Several recordings: the folder that keeps their analyses, and whether only to fill it.
    std::string index_dir;
    bool index_only = false;
    bool keep_going = false; // a recording that cannot be read or analysed is skipped, with a warning
};

// The longest output, in seconds, whose data still fits the 32-bit size fields of a WAV file.
constexpr std::int64_t max_length_in_seconds = wav_max_pairs / SAMPLE_RATE;

} // namespace yammo
