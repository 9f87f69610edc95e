#pragma once

#include <cstdint>
#include <iosfwd>

#include "corpus_generation.h"

namespace yammo {

// The output of an endless run, made after the analysis: planned, rendered and written one sentence at a
// time until SIGINT or SIGTERM, a closed pipe, --seconds when given, or (to a file) the most a WAV file
// holds; whatever ends it, what was written is a complete WAV. With `request.realtime`, at the pace it
// plays. Returns the pairs written; a closed pipe ends it by throwing listener_gone.
// The generation is prepared over `pool`, the one recording whose pairs are `input`.
std::int64_t stream_output(const sample& input, const corpus& pool, generated_output& made,
                           const run_request& request, run_observer& observer);

// The reader of the output went away: the normal end of a stream, which ends the run with status 0 and
// says nothing.
struct listener_gone {};

} // namespace yammo
