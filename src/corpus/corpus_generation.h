#pragma once

#include <iosfwd>
#include <vector>

#include "corpus/corpus.h"
#include "corpus/stretches.h"
#include "run.h"

namespace yammo {

// The output of a corpus, planned from the pool of words and spliced from only the stretches it uses.
// The sentences are first walked against the pool, to learn which words and pauses they draw; those
// stretches are then read from their files into one gathered sample, and the same draws walked again
// against it, so that today's splicer, renderer and records work on it as on a single recording.
//
//     corpus_output made;
//     generate_from_corpus(pool, request, made, out);   // grammar and word lists in made.run
//     save_output(made.run, request, out);
struct corpus_output {
    run_objects run;                       // input: the gathered stretches; output and log: planned from them
    std::vector<source_stretch> stretches; // where each stretch of run.input came from, in the order they lie
};

// Builds the grammar and word lists into `made.run` (printing them), plans the sentences, and gathers
// what they splice. `made.run.followed` holds the followed sentences, when a recording is followed.
void generate_from_corpus(const corpus& pool, const run_request& request, corpus_output& made,
                          std::ostream& out);

// Where pair `at` of the gathered sample lies: its recording, and its place there.
struct origin {
    int source = 0;
    int position = 0;
};
origin origin_of(const std::vector<source_stretch>& stretches, int at);

} // namespace yammo
