#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "run.h"

namespace yammo {

// The job over several recordings: each is analysed as a single run would analyse it (up to
// request.jobs at once, or taken from the index), then all their words make one grammar and one pool,
// and the output is spliced from the stretches it draws, read from their files. Returns the pairs
// written.
std::int64_t run_corpus_job(const run_request& request, const std::vector<std::string>& names,
                            std::ostream& out);

// The recordings the names stand for: a file for itself, a folder for the recordings in it (by their
// extensions) in name order, which is said on `out`. A folder without one is a yammo_error.
std::vector<std::string> corpus_recordings(const std::vector<std::string>& names, std::ostream& out);

} // namespace yammo
