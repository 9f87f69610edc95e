#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "request/run_observer.h"
#include "request/run_request.h"

namespace yammo {

struct corpus;
struct generated_output;

// What a job over several recordings did.
struct corpus_outcome {
    std::int64_t pairs = 0;  // written
    std::size_t skipped = 0; // recordings left out with request.keep_going, each warned of
};

// The exit status of a run that skipped recordings and was otherwise whole.
constexpr int skipped_recordings_status = 3;

// The job over several recordings: each is analysed as a single run would analyse it (up to
// request.jobs at once, or taken from the index), then all their words make one grammar and one pool,
// and the output is spliced from the stretches it draws, read from their files. With keep_going, a
// recording that cannot be read or analysed is left out with a warning, and the count is said at the
// end; none left is a yammo_error. The pool goes in `pool`, the output's making in `made`: the objects and
// the run's threads are the caller's (run_engine's).
corpus_outcome run_corpus_job(const run_request& request, const std::vector<std::string>& names,
                              run_observer& observer, corpus& pool, generated_output& made);

} // namespace yammo
