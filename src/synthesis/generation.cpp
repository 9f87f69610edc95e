#include "synthesis/generation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>

#include "audio/kept_pair.h"

namespace yammo {

namespace {

// Where the recorded word `w` of recording `source` lies among the plan's words, found by its start
// among that recording's words, which are in time order.
std::optional<std::size_t> index_of(const werd& w, int source, const generation_plan& plan) {
    const std::vector<werd>& words = *plan.words;
    auto first = words.begin();
    auto last = words.end();
    if (plan.sources != nullptr) {
        const std::vector<std::size_t>& starts = plan.sources->first_word;
        const auto s = static_cast<std::size_t>(source);
        first += static_cast<std::ptrdiff_t>(starts[s]);
        if (s + 1 < starts.size()) {
            last = words.begin() + static_cast<std::ptrdiff_t>(starts[s + 1]);
        }
    }
    const auto at = std::lower_bound(first, last, w.get_start(),
                                     [](const werd& x, int start) { return x.get_start() < start; });
    if (at == last || at->get_start() != w.get_start()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - words.begin());
}

} // namespace

// Outside the unnamed namespace, as sentence_planner::state holds one.
// Plans each piece as the recipe's snip of the stretch into the window and append of the window made
// it: the window's kept first pair, then pairs start through end of the recording, continuing from pair 0
// past its end. The window only lends that pair; no stretch is read here, the renderer reads them.
class splicer {
  public:
    splicer(const sample& input, const sample& window, output_plan& output, generation_log* log,
            std::int64_t limit, const generation_plan& plan)
        : input_pairs(input.getLength()), window(window), output(output), log(log), limit(limit), plan(plan) {
    }
    splicer(const splicer&) = delete;
    splicer& operator=(const splicer&) = delete;

    void add(const werd& stretch, bool is_word, int entry, int source) {
        const werd cut = is_word ? widened(stretch, source) : stretch;
        const std::int64_t at = output.length;
        const std::int64_t length = cut.get_end() - cut.get_start() + (window.getLength() == 0 ? 1 : 2);
        if (full || (limit >= 0 && at + length > limit)) {
            full = true; // this piece and every later one would pass the limit
            return;
        }
        append(cut, source);
        const std::int64_t widening =
            (cut.get_end() - cut.get_start()) - (stretch.get_end() - stretch.get_start());
        output.counted += output.length - at - widening;
        if (log != nullptr) {
            const std::optional<std::size_t> word =
                is_word && plan.words != nullptr ? index_of(stretch, source, plan) : std::nullopt;
            log->pieces.push_back({is_word, cut.get_word_class(), cut.get_start(), cut.get_end(), at,
                                   output.length - at, false, entry, source,
                                   word ? static_cast<int>(*word) : -1});
        }
    }

    // A piece did not fit under the limit.
    bool is_full() const { return full; }

  private:
    void append(const werd& stretch, int source) {
        const int start = stretch.get_start();
        const int length = stretch.get_end() - start;
        const kept_pair lead = kept_pair::of(window);
        const int size =
            plan.sources != nullptr ? plan.sources->pairs[static_cast<std::size_t>(source)] : input_pairs;
        output_plan::splice piece{lead.present, static_cast<sample::value>(lead.left),
                                  static_cast<sample::value>(lead.right)};
        piece.source = source;
        if (size > 0 && start >= 0 && length >= 0) { // nothing of an impossible stretch
            piece.from = start % size;
            piece.count = std::int64_t{length} + 1;
        }
        output.splices.push_back(piece);
        output.length += piece.length();
    }

    // The word as it is cut: its edge, found by its start among the words in input order.
    werd widened(const werd& w, int source) const {
        if (plan.words == nullptr || plan.edges == nullptr || plan.edges->empty()) {
            return w;
        }
        const std::optional<std::size_t> found = index_of(w, source, plan);
        if (!found) {
            return w;
        }
        const word_edge& e = (*plan.edges)[*found];
        werd cut = w;
        cut.set_bounds(e.start, e.end);
        return cut;
    }

    int input_pairs; // of the one recording, when there is no pool
    const sample& window;
    output_plan& output;
    generation_log* log;
    std::int64_t limit; // no piece passes it; -1: none
    const generation_plan& plan;
    bool full = false;
};

namespace {

// Gathers pairs into blocks for the sink, fading each piece in and out with the rising half of a
// raised cosine, from exactly 0 (the fall is the same read backwards); a piece shorter than two fades
// gets half its length each.
class renderer {
  public:
    renderer(pair_sink& sink, int fade_pairs)
        : sink(sink), fade_pairs(fade_pairs), left(block), right(block) {}
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;

    void begin_piece(std::int64_t length) {
        piece_length = length;
        fade = std::min<std::int64_t>(fade_pairs, length / 2);
        at = 0;
    }
    // Adds `n` pairs: from the interleaved `pairs`, or silence when they are null.
    void add(const sample::value* pairs, std::size_t n) {
        while (n > 0) {
            const std::size_t take = std::min(n, block - used);
            if (pairs != nullptr) {
                for (std::size_t k = 0; k < take; ++k) {
                    left[used + k] = pairs[2 * k];
                    right[used + k] = pairs[2 * k + 1];
                }
                pairs += 2 * take;
            } else {
                std::fill_n(left.begin() + static_cast<std::ptrdiff_t>(used), take, 0);
                std::fill_n(right.begin() + static_cast<std::ptrdiff_t>(used), take, 0);
            }
            soften(used, take);
            used += take;
            at += static_cast<std::int64_t>(take);
            n -= take;
            if (used == block) {
                flush();
            }
        }
    }
    void flush() {
        if (used > 0) {
            sink.take(left.data(), right.data(), used);
            used = 0;
        }
    }

  private:
    static constexpr std::size_t block = 1 << 16;

    // Fades the pairs of the piece at `at` on that have just gone into the block at `first`.
    void soften(std::size_t first, std::size_t n) {
        if (fade == 0) {
            return;
        }
        const std::int64_t end = at + static_cast<std::int64_t>(n);
        const auto scale = [&](std::int64_t p, std::int64_t i) {
            const double g =
                0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(fade));
            const auto k = first + static_cast<std::size_t>(p - at);
            // To a whole 16-bit step, as ever: a fade never boosts, so this clips nothing.
            left[k] = std::round(left[k] * g);
            right[k] = std::round(right[k] * g);
        };
        for (std::int64_t p = at; p < std::min(end, fade); ++p) {
            scale(p, p);
        }
        for (std::int64_t p = std::max(at, piece_length - fade); p < end; ++p) {
            scale(p, piece_length - 1 - p);
        }
    }

    pair_sink& sink;
    int fade_pairs;
    std::vector<pair_sink::value> left;
    std::vector<pair_sink::value> right;
    std::size_t used = 0;
    std::int64_t piece_length = 0;
    std::int64_t fade = 0;
    std::int64_t at = 0; // within the piece
};

int pick(const draw_fn& draw, std::size_t count) {
    return static_cast<int>(static_cast<std::size_t>(draw()) % count);
}

// What the recorded word `w` says, found by its start among its recording's words.
std::string text_of(const werd& w, int source, const generation_plan& plan) {
    const std::optional<std::size_t> k = index_of(w, source, plan);
    return k && *k < plan.texts->size() ? (*plan.texts)[*k] : "";
}

void walk(const grammar& g, std::vector<char>& sentence, const draw_fn& draw) {
    if (!g.memory.followers.empty()) {
        walk_chain(g.memory, g.first_class, sentence, draw, g.most_words);
        return;
    }
    sentence.clear();
    sentence.push_back(g.first_class);
    while (sentence.back() != end_marker) {
        const auto& next = g.successors[class_index(sentence.back())];
        if (g.most_words > 0 && sentence.size() >= static_cast<std::size_t>(g.most_words) &&
            next.back() == end_marker) {
            break; // long enough, and it may end here
        }
        sentence.push_back(next[static_cast<std::size_t>(pick(draw, next.size()))]);
    }
    if (sentence.back() == end_marker) {
        sentence.pop_back();
    }
}

} // namespace

void compile_word_lists(const std::vector<werd>& words, class_lists& class_words, std::ostream& out) {
    out << "compiling word lists..." << std::flush;
    for (const werd& w : words) {
        class_words[class_index(w.get_word_class())].emplace_back(w.get_start(), w.get_end(), w.get_freq(),
                                                                  w.get_word_class());
    }
    out << "done.\n";
}

// Plans sentence after sentence with one splicer, so that the window carries from each to the next.
class sentence_planner::state {
  public:
    state(const sample& input, sample& window, output_plan& output, const grammar& g,
          const class_lists& class_words, const std::vector<werd>& pauses, const generation_plan& plan,
          std::vector<char>& sentence, const draw_fn& draw, std::ostream& out, generation_log* log)
        : output(output), g(g), class_words(class_words), pauses(pauses), plan(plan), sentence(sentence),
          draw(draw), out(out), log(log),
          splice(input, window, output, log, plan.exact ? plan.target_pairs : -1, plan) {}

    void plan_next() {
        const std::size_t short_pauses = pauses.size() / 3;
        // Sentence ends take from the longer pauses: the third from 66 % of the list on.
        const auto long_pauses_from = static_cast<std::size_t>(static_cast<double>(pauses.size()) * 0.66);
        ++number;
        const bool said = plan.texts != nullptr && plan.words != nullptr;
        std::vector<int> chosen; // the words themselves, when they are walked
        if (plan.word_walk) {
            chosen = plan.word_walk(draw);
            if (chosen.empty()) {
                exhausted = true; // no word to walk from
                return;
            }
            sentence.clear();
            for (const int k : chosen) {
                sentence.push_back((*plan.words)[static_cast<std::size_t>(k)].get_word_class());
            }
        } else if (plan.followed != nullptr && !plan.followed->empty()) {
            const std::string& next =
                (*plan.followed)[static_cast<std::size_t>(number - 1) % plan.followed->size()];
            sentence.assign(next.begin(), next.end());
        } else {
            walk(g, sentence, draw);
        }
        out << "Sentence #" << number << ": ";
        for (char letter : sentence) {
            out << letter;
        }
        out << ".\n";
        if (log != nullptr) {
            log->sentences.emplace_back(sentence.begin(), sentence.end());
        }
        std::string spoken;
        for (std::size_t i = 0; i < sentence.size(); ++i) {
            const auto& candidates = class_words[class_index(sentence[i])];
            const int entry = plan.word_walk ? chosen[i] : pick(draw, candidates.size());
            const werd& w = plan.word_walk ? (*plan.words)[static_cast<std::size_t>(entry)]
                                           : candidates[static_cast<std::size_t>(entry)];
            const int source =
                plan.sources != nullptr && !plan.word_walk
                    ? plan.sources->word_source[class_index(sentence[i])][static_cast<std::size_t>(entry)]
                    : 0;
            splice.add(w, true, entry, source);
            if (said) {
                spoken += ' ';
                spoken += text_of(w, source, plan);
            }
            if (plan.pauses_in_use) {
                add_pause(pick(draw, short_pauses));
            }
        }
        if (plan.pauses_in_use) {
            add_pause(pick(draw, short_pauses) + static_cast<int>(long_pauses_from));
        }
        if (said) {
            out << "said:" << spoken << "\n";
        }
        output.ends.push_back(output.length);
        output.counted_ends.push_back(output.counted);
    }

    void add_pause(int entry) {
        const auto k = static_cast<std::size_t>(entry);
        splice.add(pauses[k], false, entry, plan.sources != nullptr ? plan.sources->pause_source[k] : 0);
    }

    bool done() const { return exhausted || output.counted >= plan.target_pairs || splice.is_full(); }

    // The digital silence that makes an exact output its length.
    void fill_to_exact_length() {
        if (!plan.exact || output.length >= plan.target_pairs) {
            return;
        }
        const std::int64_t at = output.length;
        output.splices.push_back({false, 0, 0, 0, plan.target_pairs - at, true});
        output.length = plan.target_pairs;
        if (log != nullptr) {
            log->pieces.push_back({false, ' ', 0, 0, at, plan.target_pairs - at, true});
        }
    }

  private:
    output_plan& output;
    const grammar& g;
    const class_lists& class_words;
    const std::vector<werd>& pauses;
    const generation_plan& plan;
    std::vector<char>& sentence;
    const draw_fn& draw;
    std::ostream& out;
    generation_log* log;
    splicer splice;
    int number = 0;
    bool exhausted = false; // a walk of the words found none to walk from
};

sentence_planner::sentence_planner(const sample& input, sample& window, output_plan& output, const grammar& g,
                                   const class_lists& class_words, const std::vector<werd>& pauses,
                                   const generation_plan& plan, std::vector<char>& sentence,
                                   const draw_fn& draw, std::ostream& out, generation_log* log)
    : planner(std::make_unique<state>(input, window, output, g, class_words, pauses, plan, sentence, draw,
                                      out, log)) {
    output.fade_pairs = plan.fade_pairs;
}

sentence_planner::~sentence_planner() = default;

void sentence_planner::plan_next() {
    planner->plan_next();
}

bool sentence_planner::done() const {
    return planner->done();
}

void sentence_planner::fill_to_exact_length() {
    planner->fill_to_exact_length();
}

void plan_sentences(const sample& input, sample& window, output_plan& output, const grammar& g,
                    const class_lists& class_words, const std::vector<werd>& pauses,
                    const generation_plan& plan, std::vector<char>& sentence, const draw_fn& draw,
                    std::ostream& out, generation_log* log, std::int64_t largest) {
    out << "starting new sentence generation...\n";
    sentence_planner planner(input, window, output, g, class_words, pauses, plan, sentence, draw, out, log);
    while (!planner.done()) {
        planner.plan_next();
        if (largest >= 0 && output.length > largest) {
            output.passed_largest = true; // nothing is made of what cannot be written
            return;
        }
    }
    planner.fill_to_exact_length();
}

void render_output(const stretch_reader& stretches, const output_plan& output, pair_sink& sink) {
    renderer r(sink, output.fade_pairs);
    std::vector<sample::value> scratch;
    for (const output_plan::splice& piece : output.splices) {
        r.begin_piece(piece.length());
        if (piece.kept) {
            const std::array<sample::value, 2> kept{piece.kept_left, piece.kept_right};
            r.add(kept.data(), 1);
        }
        if (piece.silence) {
            r.add(nullptr, static_cast<std::size_t>(piece.count));
            continue;
        }
        if (piece.count > 0) {
            const std::span<const sample::value> values =
                stretches.stretch(piece.source, piece.from, piece.count, scratch);
            r.add(values.data(), static_cast<std::size_t>(piece.count));
        }
    }
    r.flush();
}

void generate_sentences(const sample& input, sample& window, sample& output, const grammar& g,
                        const class_lists& class_words, const std::vector<werd>& pauses,
                        const generation_plan& plan, std::vector<char>& sentence, const draw_fn& draw,
                        std::ostream& out, generation_log* log) {
    output_plan planned;
    plan_sentences(input, window, planned, g, class_words, pauses, plan, sentence, draw, out, log);
    output.reserve(static_cast<std::size_t>(output.getLength() + planned.length));
    sample_sink sink(output);
    render_output(sample_stretches(input), planned, sink);
}

} // namespace yammo
