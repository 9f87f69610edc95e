#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "corpus/corpus.h"
#include "corpus/stretches.h"
#include "run.h"
#include "synthesis/say.h"

namespace yammo {

// The output made from a pool of words: of several recordings, or of one (a single recording is a corpus
// of one). It is planned over the pool, each piece naming its recording and its place there, and spliced
// from the stretches the plan names, read through a stretch reader: the recording in memory, or the
// stretches drawn, read from their files once the plan is made.
//
//     generated_output made;                           // made.stretches: the recording in memory, or none
//     generate_from_pool(pool, request, made, out);   // grammar, word lists, plan and what it splices
//     save_output(rendered_from(made), request, observer);
struct generated_output {
    sample window; // lends the pair that leads every piece
    grammar classes;
    class_lists class_words;
    std::vector<char> sentence;
    std::vector<std::string> followed; // the sentences of the recording followed, when one is
    word_chain spoken;                 // the chain over the recorded words, for --grammar words
    pool_sources sources;              // where the words and pauses of the class lists lie
    output_plan output;
    generation_log log; // the sentences and the pieces, each at its recording's own positions
    room_tone tone;     // the room tone, in tone_source's own positions
    int tone_source = 0;
    // Where the plan's stretches are read: given before the generation (the recording in memory), or
    // the stretches drawn from the files, read once the output is planned.
    std::unique_ptr<const stretch_reader> stretches;
    said_text said; // with a text to say, the takes that said it
};

// A single recording's analysis as a pool of one, for the generation: its words, pauses and room tone
// as they are, recording 0.
corpus pool_of_one(const run_objects& run, const std::string& name);

// Builds the grammar, the word lists and what else the request walks by into `made`, printing them, and
// takes the room tone. `made.followed` holds the followed sentences, when a recording is followed.
// `made.stretches`, when set, holds the pool's recordings; otherwise they are drawn from the files once
// the output is planned.
void prepare_generation(const corpus& pool, const run_request& request, generated_output& made,
                        std::ostream& out);

// How the sentences are to be made from the pool, for the planning.
generation_plan generation_plan_of(const corpus& pool, const generated_output& made,
                                   const run_request& request);

// prepare_generation, then the sentences planned over the pool, and the stretches they splice read.
void generate_from_pool(const corpus& pool, const run_request& request, generated_output& made,
                        std::ostream& out);

// What the renderer reads to make the output.
render_source rendered_from(const generated_output& made);

} // namespace yammo
