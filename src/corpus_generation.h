#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include "corpus/corpus.h"
#include "corpus/stretches.h"
#include "run.h"

namespace yammo {

// The output of a corpus, planned over the pool of words, each piece naming its recording and its place
// there, and spliced from only the stretches it draws, read from their files.
//
//     corpus_output made;
//     generate_from_corpus(pool, request, made, out);   // grammar, word lists and plan in made
//     save_output(rendered_from(made), request, observer);
struct corpus_output {
    sample window; // lends the pair that leads every piece
    grammar classes;
    class_lists class_words;
    std::vector<char> sentence;
    std::vector<std::string> followed; // the sentences of the recording followed, when one is
    output_plan output;
    generation_log log; // the sentences and the pieces, each at its recording's own positions
    room_tone tone;     // the room tone, in tone_source's own positions
    int tone_source = 0;
    std::optional<drawn_stretches> drawn; // what the plan splices, read once it is planned
};

// Builds the grammar and word lists into `made` (printing them), plans the sentences over the pool,
// and reads what they splice. `made.followed` holds the followed sentences, when a recording is
// followed.
void generate_from_corpus(const corpus& pool, const run_request& request, corpus_output& made,
                          std::ostream& out);

// What the renderer reads to make the corpus' output.
render_source rendered_from(const corpus_output& made);

} // namespace yammo
