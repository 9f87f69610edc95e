#pragma once

#include <string>

#include "cli/options.h"
#include "run.h"

namespace yammo {

// The parts of the run that the batch options ask for; the options are already checked, each alone.
analysis_settings analysis_settings_of(const batch_options& o);
generation_settings generation_settings_of(const batch_options& o, unsigned seed);
render_settings render_settings_of(const batch_options& o);
output_settings output_settings_of(const batch_options& o, const std::string& output);

// The run that the batch options ask for, writing `output` (empty: cuts alone), its draws seeded by
// `seed`. The options are already checked.
run_request request_of(const batch_options& o, const std::string& output, unsigned seed, bool live_progress);

} // namespace yammo
