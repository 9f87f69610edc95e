#pragma once

#include <string_view>

#include "analysis/segmenter.h"

namespace yammo {

struct run_request;

// Which segmenter and pitch meter a request asks for, by name, and what the segmenter is told. The
// analysis itself is analyse_recording (run.h), which opens them so.
std::string_view segmenter_name_of(const run_request& request);
segmenter_settings segmenter_settings_of(const run_request& request);
std::string_view pitch_meter_name_of(const run_request& request);

} // namespace yammo
