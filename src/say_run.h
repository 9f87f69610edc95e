#pragma once

#include "corpus/corpus.h"
#include "corpus_generation.h"
#include "request/run_observer.h"
#include "request/run_request.h"

namespace yammo {

// In place of the grammar's walks, request.say's text said by the pool's recorded words: the grammar and
// word lists built as for a walk (the grammar weighs the joins), the candidate takes measured where they
// join (read from the recording in memory, or from the files), the takes chosen, and the plan and the
// stretches it splices left in `made` for the renderer and the records, the takes in made.said.
// Refusals are yammo_errors: no recognised word in the pool, no word of the text in it, or with
// request.say.strict any word missing (all of them named).
void say_from_pool(const corpus& pool, const run_request& request, generated_output& made,
                   run_observer& observer);

} // namespace yammo
