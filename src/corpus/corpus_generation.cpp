#include "corpus/corpus_generation.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "analysis/segmentation.h"
#include "corpus/corpus_grammar.h"
#include "run_checks.h"

namespace yammo {

namespace {

// Which records of the pool the walk drew: pooled word and pause indexes, each once, in pool order.
struct drawn_records {
    std::vector<std::size_t> words;
    std::vector<std::size_t> pauses;
};

// Walks the sentences against the pool alone, splicing from a one-pair stand-in for the audio, to learn
// which records they draw; every draw is kept in `draws`, to be walked again. Nothing is printed.
drawn_records walk_against_pool(const corpus& pool, const run_objects& run, const run_request& request,
                                const std::array<std::vector<std::size_t>, max_class_count>& members,
                                std::vector<int>& draws) {
    sample stand_in;
    stand_in.add_pair(0, 0);
    sample window;
    keep_first_pair(stand_in, window); // so every piece is as long as it will be, kept pair and all
    // Unwidened and never cut short: the length test counts the pieces unwidened, and a cut only ends
    // the sentences sooner, so the records drawn here are all that the real walk can draw.
    generation_plan plan{request.target_pairs, request.use_pauses && pool.enough_pauses, 0, false};
    if (!request.follow_name.empty()) {
        plan.followed = &run.followed;
    }
    const draw_fn keeping = [&] {
        draws.push_back(request.draw());
        return draws.back();
    };
    output_plan planned;
    generation_log log;
    std::vector<char> sentence;
    std::ostream quiet(nullptr);
    plan_sentences(stand_in, window, planned, run.classes, run.class_words, pool.pauses, plan, sentence,
                   keeping, quiet, &log);
    drawn_records drawn;
    for (const output_piece& piece : log.pieces) {
        if (piece.is_silence) {
            continue;
        }
        const auto entry = static_cast<std::size_t>(piece.entry);
        (piece.is_word ? drawn.words : drawn.pauses)
            .push_back(piece.is_word ? members[class_index(piece.word_class)][entry] : entry);
    }
    for (auto* list : {&drawn.words, &drawn.pauses}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return drawn;
}

} // namespace

origin origin_of(const std::vector<source_stretch>& stretches, int at) {
    const auto after = std::upper_bound(stretches.begin(), stretches.end(), at,
                                        [](int p, const source_stretch& s) { return p < s.at; });
    const source_stretch& s = *(after - 1);
    return {s.source, s.from + (at - s.at)};
}

void generate_from_corpus(const corpus& pool, const run_request& request, corpus_output& made,
                          std::ostream& out) {
    run_objects& run = made.run;
    run.classes.count = request.classes.count;
    build_corpus_grammar(pool, request.chain, run.classes, out);
    print_grammar(run.classes, out);
    compile_word_lists(pool.words, run.class_words, out);
    std::array<std::vector<std::size_t>, max_class_count> members; // class list entry -> pooled word
    for (std::size_t k = 0; k < pool.words.size(); ++k) {
        members[class_index(pool.words[k].get_word_class())].push_back(k);
    }
    if (!request.follow_name.empty()) {
        run.followed = sentences_to_follow(run.followed, run.class_words, request, source_names(pool));
    }
    std::vector<int> draws;
    const drawn_records drawn = walk_against_pool(pool, run, request, members, draws);

    // The stretches: the first recording's first pair, which leads every piece as it leads a single
    // recording's, then each drawn word as it is cut, each drawn pause, and the room tone.
    std::vector<source_stretch>& wanted = made.stretches;
    wanted.push_back({0, 0, 1});
    std::vector<werd> words; // the drawn words where they lie in the gathered sample, in pool order
    std::vector<word_edge> edges;
    std::vector<std::string> texts;
    std::map<std::size_t, werd> placed_words;
    std::int64_t at = 1;
    const auto place = [&](int source, int from, int to) { // pairs from through to, both included
        wanted.push_back({source, from, to - from + 1});
        const int start = static_cast<int>(at);
        at += to - from + 1;
        return start;
    };
    for (const std::size_t k : drawn.words) {
        const werd& w = pool.words[k];
        const word_edge cut = cut_of(pool.words, pool.edges, k);
        const int from = std::min(cut.start, w.get_start());
        const int start = place(pool.word_source[k], from, std::max(cut.end, w.get_end()));
        const werd moved(start + (w.get_start() - from), start + (w.get_end() - from), w.get_freq(),
                         w.get_word_class());
        placed_words.emplace(k, moved);
        words.push_back(moved);
        if (!pool.edges.empty()) {
            edges.push_back({start + (cut.start - from), start + (cut.end - from)});
        }
        if (!pool.word_texts.empty()) {
            texts.push_back(pool.word_texts[k]);
        }
    }
    std::vector<werd> pauses(pool.pauses.size(), werd(0, 0, 0)); // undrawn ones are never reached
    for (const std::size_t k : drawn.pauses) {
        const werd& p = pool.pauses[k];
        const int start = place(pool.pause_source[k], p.get_start(), p.get_end());
        pauses[k] = werd(start, start + p.get_length(), p.get_freq());
    }
    for (std::size_t s = 0; s < pool.sources.size(); ++s) {
        const room_tone& tone = pool.sources[s].tone;
        if (request.room_tone && tone.length > 0) { // the first recording that has one fills every gap
            run.tone = {place(static_cast<int>(s), tone.start, tone.start + tone.length - 1), tone.length};
            break;
        }
    }
    class_lists lists; // as the pool's, the drawn words moved into the gathered sample
    for (std::size_t c = 0; c < members.size(); ++c) {
        for (const std::size_t k : members[c]) {
            const auto found = placed_words.find(k);
            lists[c].push_back(found != placed_words.end() ? found->second
                                                           : werd(0, 0, 0, pool.words[k].get_word_class()));
        }
    }

    std::vector<stretch_source> sources;
    for (const corpus::source& s : pool.sources) {
        sources.push_back({s.name, s.pairs});
    }
    run.input = gather_stretches(sources, wanted, request.jobs);
    keep_first_pair(run.input, run.window);
    generation_plan plan{request.target_pairs,
                         request.use_pauses && pool.enough_pauses,
                         request.fade_pairs,
                         request.exact,
                         &words,
                         &edges};
    if (!request.follow_name.empty()) {
        plan.followed = &run.followed;
    }
    if (!texts.empty()) {
        plan.texts = &texts;
    }
    std::size_t next = 0;
    const draw_fn again = [&] { return next < draws.size() ? draws[next++] : request.draw(); };
    const std::int64_t largest = request.format == output_format::wav ? wav_max_pairs : -1;
    plan_sentences(run.input, run.window, run.output, run.classes, lists, pauses, plan, run.sentence, again,
                   out, &run.log, largest);
    check_output_fits(run.output, request);
    run.words = std::move(words);
    run.edges = std::move(edges);
    run.word_texts = std::move(texts);
}

} // namespace yammo
