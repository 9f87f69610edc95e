#pragma once

#include <iosfwd>
#include <vector>

#include "corpus/corpus.h"
#include "run.h"

namespace yammo {

// The output of a corpus, planned over the pool of words, each piece naming its recording and its place
// there, and spliced from only the stretches it draws, read from their files.
//
//     corpus_output made;
//     generate_from_corpus(pool, request, made, out);   // grammar, word lists and plan in made
//     save_output(made.run, request, observer);
struct corpus_output {
    // What the renderer reads: the drawn stretches gathered in one sample as input, and the plan, the
    // pieces and the room tone where those lie in it.
    run_objects run;
    generation_log log; // the sentences and the pieces, each at its recording's own positions
    room_tone tone;     // the room tone, in tone_source's own positions
    int tone_source = 0;
};

// Builds the grammar and word lists into `made.run` (printing them), plans the sentences over the pool,
// and gathers what they splice. `made.run.followed` holds the followed sentences, when a recording is
// followed.
void generate_from_corpus(const corpus& pool, const run_request& request, corpus_output& made,
                          std::ostream& out);

} // namespace yammo
