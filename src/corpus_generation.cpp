#include "corpus_generation.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <tuple>

#include "analysis/segmentation.h"
#include "corpus/corpus_grammar.h"
#include "corpus/stretches.h"
#include "run_checks.h"

namespace yammo {

namespace {

// The stretches the plan splices, each read once, gathered into `made.run.input` behind the first
// recording's first pair, which leads every piece; the plan, the pieces and the room tone are moved to
// where their stretches lie there, for the renderer.
void gather_drawn(const corpus& pool, const run_request& request, const output_plan& planned,
                  corpus_output& made) {
    using key = std::tuple<int, int, std::int64_t>; // recording, first pair, pairs
    std::map<key, std::size_t> index;               // into `wanted`
    std::vector<source_stretch> wanted;
    const auto want = [&](int source, int from, std::int64_t count) {
        const auto [at, added] = index.emplace(key{source, from, count}, wanted.size());
        if (added) {
            wanted.push_back({source, from, static_cast<int>(count)});
        }
        return at->second;
    };
    const std::size_t lead = want(0, 0, 1);
    std::vector<std::size_t> of_splice; // the stretch each splice reads
    for (const output_plan::splice& piece : planned.splices) {
        of_splice.push_back(piece.silence || piece.count == 0 ? 0
                                                              : want(piece.source, piece.from, piece.count));
    }
    std::optional<std::size_t> tone;
    if (made.tone.length > 0) {
        tone = want(made.tone_source, made.tone.start, made.tone.length);
    }
    std::vector<stretch_source> sources;
    for (const corpus::source& s : pool.sources) {
        sources.push_back({s.name, s.pairs});
    }
    run_objects& run = made.run;
    run.input = gather_stretches(sources, wanted, request.jobs);
    run.output = planned;
    const int first = wanted[lead].at;
    for (std::size_t k = 0; k < run.output.splices.size(); ++k) {
        output_plan::splice& piece = run.output.splices[k];
        if (piece.kept) {
            piece.kept_left = static_cast<sample::value>(run.input.getLeft(first));
            piece.kept_right = static_cast<sample::value>(run.input.getRight(first));
        }
        if (!piece.silence && piece.count > 0) {
            piece.from = wanted[of_splice[k]].at;
            piece.source = 0;
        }
    }
    // The pieces as the stages after the splicing (the words' levels) read them: one for each splice.
    run.log = made.log;
    for (std::size_t k = 0; k < run.log.pieces.size() && k < run.output.splices.size(); ++k) {
        output_piece& p = run.log.pieces[k];
        const output_plan::splice& piece = planned.splices[k];
        if (!p.is_silence && !piece.silence && piece.count > 0) {
            const int at = wanted[of_splice[k]].at + (p.input_start - piece.from);
            p.input_end = at + (p.input_end - p.input_start);
            p.input_start = at;
            p.source = 0;
        }
    }
    if (tone) {
        run.tone = {wanted[*tone].at, made.tone.length};
    }
}

} // namespace

void generate_from_corpus(const corpus& pool, const run_request& request, corpus_output& made,
                          std::ostream& out) {
    run_objects& run = made.run;
    run.classes.count = request.classes.count;
    build_corpus_grammar(pool, request.chain, run.classes, out, request.sentences);
    print_grammar(run.classes, out);
    compile_word_lists(pool.words, run.class_words, out);
    pool_sources sources;
    for (const corpus::source& s : pool.sources) {
        sources.pairs.push_back(s.pairs);
        sources.first_word.push_back(s.first_word);
    }
    for (std::size_t k = 0; k < pool.words.size(); ++k) {
        sources.word_source[class_index(pool.words[k].get_word_class())].push_back(pool.word_source[k]);
    }
    sources.pause_source = pool.pause_source;
    if (!request.follow_name.empty()) {
        run.followed = sentences_to_follow(run.followed, run.class_words, request, source_names(pool));
    }
    for (std::size_t s = 0; s < pool.sources.size(); ++s) {
        const room_tone& tone = pool.sources[s].tone;
        if (request.room_tone && tone.length > 0) { // the first recording that has one fills every gap
            made.tone = tone;
            made.tone_source = static_cast<int>(s);
            break;
        }
    }

    // Every piece is led by a pair, the first recording's first as a single recording's own leads it:
    // it is read with the stretches, and stands in the plan once they are.
    sample lead;
    lead.add_pair(0, 0);
    keep_first_pair(lead, run.window);
    generation_plan plan{request.target_pairs, request.use_pauses && pool.enough_pauses,
                         request.fade_pairs,   request.exact,
                         &pool.words,          &pool.edges};
    if (!request.follow_name.empty()) {
        plan.followed = &run.followed;
    }
    if (!pool.word_texts.empty()) {
        plan.texts = &pool.word_texts;
    }
    plan.sources = &sources;
    output_plan planned;
    const std::int64_t largest = request.format == output_format::wav ? wav_max_pairs : -1;
    plan_sentences(lead, run.window, planned, run.classes, run.class_words, pool.pauses, plan, run.sentence,
                   request.draw, out, &made.log, largest);
    check_output_fits(planned, request);
    gather_drawn(pool, request, planned, made);
}

} // namespace yammo
