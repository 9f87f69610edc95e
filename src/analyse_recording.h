#pragma once

#include <string>
#include <string_view>

#include "analysis/segmenter.h"

namespace yammo {

struct analysed_input;
struct run_request;

// Which segmenter and pitch meter a request asks for, by name, and what the segmenter is told. The
// analysis itself is analyse_recording (run.h), which opens them so.
std::string_view segmenter_name_of(const run_request& request);
segmenter_settings segmenter_settings_of(const run_request& request);
std::string_view pitch_meter_name_of(const run_request& request);

// Whether the request's words and pauses are cut at the recording's own rate (by the fixed threshold),
// rather than on the recording converted to 44100 as it is read. Their places are pairs at 44100 all the
// same, and what the analysis does after the cutting is done at 44100 (see stretches_converted_alone).
bool analysed_at_own_rate(const run_request& request);

// Whether a recording at another rate that the request analyses stays at that rate after its analysis,
// and only the stretches its output splices are converted to 44100, each alone; otherwise the whole of it
// is converted, and its stretches are its pairs at 44100.
bool stretches_converted_alone(const run_request& request);

// Reads the recording `name` and analyses it as a run of its own would, with nothing printed: its
// warnings are kept in the result. An unreadable recording is a yammo_error naming it.
analysed_input analyse_input(const std::string& name, const run_request& request);

} // namespace yammo
