#pragma once

#include <string>

#include "cli/options.h"
#include "run.h"

namespace yammo {

// The run that the batch options ask for, writing `output` (empty: cuts alone), its draws seeded by
// `seed`. The options are already checked.
run_request request_of(const batch_options& o, const std::string& output, unsigned seed, bool live_progress);

} // namespace yammo
