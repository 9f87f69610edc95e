#pragma once

#include "run.h"

namespace yammo {

// The analysis a run makes of `input` as `request` asks (words, pauses, classes), its transcript
// thrown away.
run_objects analysed(const sample& input, const run_request& request);

} // namespace yammo
