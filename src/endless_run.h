#pragma once

#include <cstdint>
#include <iosfwd>

#include "run.h"

namespace yammo {

// The output of an endless run, made after the analysis: planned, rendered and written one sentence at a
// time until SIGINT or SIGTERM, a closed pipe, --seconds when given, or (to a file) the most a WAV file
// holds; whatever ends it, what was written is a complete WAV. With `request.realtime`, at the pace it
// plays. Returns the pairs written; a closed pipe ends it by throwing listener_gone.
std::int64_t stream_output(run_objects& run, const run_request& request, run_observer& observer);

// The reader of the output went away: the normal end of a stream, which ends the run with status 0 and
// says nothing.
struct listener_gone {};

} // namespace yammo
