#pragma once

#include <string>

#include "run.h"

namespace yammo {

// A finished run as the records describe it: the run's objects, what was asked, what the input file
// itself said, and what the analysis found.
struct run_record {
    const run_objects& run;
    const run_request& request;
    int file_sample_rate = 0; // the input file's own, before any resampling
    int file_channels = 0;
};

// Writes every record the request names (JSON, label tracks, HTML report), each safely.
void write_records(const run_record& record);

} // namespace yammo
