#include "corpus_generation.h"

#include <algorithm>
#include <ostream>
#include <span>

#include "analyse_recording.h"
#include "analysis/segmentation.h"
#include "corpus/corpus_grammar.h"
#include "corpus/stretches.h"
#include "run_checks.h"
#include "synthesis/word_chain.h"

namespace yammo {

namespace {

// The stretches the plan splices and the room tone, each read once from its recording; then the pair
// that leads every piece, the first recording's first, which stands in the plan once it is read.
void read_drawn(const corpus& pool, const run_request& request, generated_output& made) {
    std::vector<source_stretch> wanted;
    const bool lead = !pool.sources.empty() && pool.sources.front().pairs > 0;
    if (lead) {
        wanted.push_back({0, 0, 1});
    }
    for (const output_plan::splice& piece : made.output.splices) {
        if (!piece.silence && piece.count > 0) {
            wanted.push_back({piece.source, piece.from, piece.count});
        }
    }
    if (made.tone.length > 0) {
        wanted.push_back({made.tone_source, made.tone.start, made.tone.length});
    }
    std::vector<stretch_source> sources;
    for (const corpus::source& s : pool.sources) {
        sources.push_back({s.name, s.pairs, stretches_converted_alone(request)});
    }
    made.stretches = std::make_unique<drawn_stretches>(sources, wanted, request.jobs);
    sample::value left = 0;
    sample::value right = 0;
    if (lead) {
        std::vector<sample::value> scratch;
        const std::span<const sample::value> first = made.stretches->stretch(0, 0, 1, scratch);
        left = first[0];
        right = first[1];
    }
    for (output_plan::splice& piece : made.output.splices) {
        if (piece.kept) {
            piece.kept_left = left;
            piece.kept_right = right;
        }
    }
}

} // namespace

corpus pool_of_one(const run_objects& run, const std::string& name) {
    corpus pool;
    pool.sources.push_back(
        {name, 0, 0, run.input.length_at_44100(), run.tone, run.found, 0, run.words.size()});
    pool.words = run.words;
    pool.word_source.assign(run.words.size(), 0);
    pool.edges = run.edges;
    pool.voiced = run.voiced;
    pool.class_from = run.class_from;
    pool.word_texts = run.word_texts;
    pool.word_confidences = run.word_confidences;
    pool.pauses = run.pauses; // sorted by length, as the analysis leaves them
    pool.pause_source.assign(run.pauses.size(), 0);
    pool.enough_pauses = run.enough_pauses;
    return pool;
}

void prepare_generation(const corpus& pool, const run_request& request, generated_output& made,
                        std::ostream& out) {
    made.classes.count = request.classes.count;
    build_corpus_grammar(pool, request.chain, made.classes, out, request.sentences);
    print_grammar(made.classes, out);
    compile_word_lists(pool.words, made.class_words, out);
    if (request.word_order) {
        made.spoken =
            build_word_chain(pool.words, pool.word_texts, *request.word_order, request.sentences.most_words);
    }
    made.sources = {};
    for (const corpus::source& s : pool.sources) {
        made.sources.pairs.push_back(s.pairs);
        made.sources.first_word.push_back(s.first_word);
    }
    for (std::size_t k = 0; k < pool.words.size(); ++k) {
        made.sources.word_source[class_index(pool.words[k].get_word_class())].push_back(pool.word_source[k]);
    }
    made.sources.pause_source = pool.pause_source;
    if (!request.follow_name.empty()) {
        made.followed = sentences_to_follow(made.followed, made.class_words, request, source_names(pool));
    }
    for (std::size_t s = 0; s < pool.sources.size(); ++s) {
        const room_tone& tone = pool.sources[s].tone;
        if (request.room_tone && tone.length > 0) { // the first recording that has one fills every gap
            made.tone = tone;
            made.tone_source = static_cast<int>(s);
            break;
        }
    }
    // Every piece is led by a pair, the first recording's first, as the recipe's window kept it. Held in
    // memory, it is there to lend; drawn from the files, it is read with the stretches, and stands in the
    // plan once they are.
    const stretch_reader* held = made.stretches.get();
    sample lead;
    if (held != nullptr && held->pairs(0) > 0) {
        std::vector<sample::value> scratch;
        const std::span<const sample::value> first = held->stretch(0, 0, 1, scratch);
        lead.add_pair(first[0], first[1]);
    } else if (held == nullptr) {
        lead.add_pair(0, 0);
    }
    made.window.clear();
    keep_first_pair(lead, made.window);
}

generation_plan generation_plan_of(const corpus& pool, const generated_output& made,
                                   const run_request& request) {
    generation_plan plan{request.target_pairs, request.use_pauses && pool.enough_pauses,
                         request.fade_pairs,   request.exact,
                         &pool.words,          &pool.edges};
    if (!request.follow_name.empty()) {
        plan.followed = &made.followed;
    }
    if (!pool.word_texts.empty()) {
        plan.texts = &pool.word_texts;
    }
    if (request.word_order) {
        plan.word_walk = [&made](const draw_fn& draw) { return walk_words(made.spoken, draw); };
    }
    plan.sources = &made.sources;
    return plan;
}

void generate_from_pool(const corpus& pool, const run_request& request, generated_output& made,
                        std::ostream& out) {
    const bool drawn = made.stretches == nullptr;
    prepare_generation(pool, request, made, out);
    const generation_plan plan = generation_plan_of(pool, made, request);
    // A WAV file's sizes are 32-bit: planning stops once the output passes what one can hold.
    const std::int64_t largest = request.format == output_format::wav ? wav_max_pairs : -1;
    const sample no_input; // every stretch lies in a recording of the pool
    plan_sentences(no_input, made.window, made.output, made.classes, made.class_words, pool.pauses, plan,
                   made.sentence, request.draw, out, &made.log, largest);
    check_output_fits(made.output, request);
    if (drawn) {
        read_drawn(pool, request, made);
    }
}

render_source rendered_from(const generated_output& made) {
    return {*made.stretches, made.output, made.log.pieces, made.tone, made.tone_source};
}

} // namespace yammo
