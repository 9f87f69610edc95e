#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "run.h"

namespace yammo {

// The rules of the names a batch run writes, checked before any work: every file it writes can be
// written and takes nothing that must stay, not the input, not another of the run's files. Each
// failure is a yammo_error that names the file.

// `output` is the output's name, empty when `cuts_only`; the cuts' folder is made here when it is missing
// (and removed again when a later rule fails).
void check_targets(const batch_options& o, const std::string& output, bool cuts_only);

// No recording of a corpus is also a file the run writes.
void check_corpus_targets(const std::vector<std::string>& recordings, const run_request& request);

} // namespace yammo
