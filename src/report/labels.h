#pragma once

#include <string>

#include "report/run_record.h"

namespace yammo {

// Audacity label tracks: one "start<TAB>end<TAB>label" line per stretch, in seconds with six decimals.
// Of the input: every word ("C 1840 Hz") and every pause ("pause"), in time order.
std::string input_labels(const run_record& record);
// Of the output: every spliced piece, with its class and where in the input it came from.
std::string output_labels(const run_record& record);

} // namespace yammo
