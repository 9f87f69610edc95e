#pragma once

#include <string>

#include "report/run_record.h"

namespace yammo {

// One JSON document of the whole run: input, settings, words, pauses, bands, grammar (with how often
// each pair of classes follows), sentences and the output's pieces.
std::string analysis_json(const run_record& record);

// How often each class follows each in the recording's words: counts[from][to].
std::array<std::array<int, max_class_count>, max_class_count> follow_counts(const std::vector<werd>& words);

} // namespace yammo
