#include "synthesis/generation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>

namespace {

// Appends what a snip of the stretch into the window and an append of the window would: the window's
// kept first pair, then pairs start through end of the input. It copies straight into the output and
// leaves only the last stretch in the window, which is all the window would keep.
class splicer {
  public:
    splicer(const sample& input, sample& window, sample& output, generation_log* log, int fade_pairs,
            std::int64_t limit)
        : input(input), window(window), output(output), log(log), fade_pairs(fade_pairs), limit(limit) {}
    splicer(const splicer&) = delete;
    splicer& operator=(const splicer&) = delete;
    ~splicer() { settle(); }

    void add(const werd& stretch, bool is_word) {
        const std::int64_t at = output.getLength();
        const std::int64_t length =
            stretch.get_end() - stretch.get_start() + (window.getLength() == 0 ? 1 : 2);
        if (full || (limit >= 0 && at + length > limit)) {
            full = true; // this piece and every later one would pass the limit
            return;
        }
        append(stretch);
        soften_edges(output.getLength() - at);
        if (log != nullptr) {
            log->pieces.push_back({is_word, stretch.get_word_class(), stretch.get_start(), stretch.get_end(),
                                   at, output.getLength() - at});
        }
    }

    // A piece did not fit under the limit.
    bool is_full() const { return full; }

  private:
    void append(const werd& stretch) {
        const int start = stretch.get_start();
        const int length = stretch.get_end() - start;
        if (window.getLength() == 0 || start < 0 || length < 0 || stretch.get_end() >= input.getLength()) {
            settle();
            int position = start;
            input.snip(window, position, length);
            output.append(window);
            return;
        }
        output.add_pair(window.getLeft(0), window.getRight(0));
        output.append_from(input, start, length + 1);
        last = stretch;
    }

    // Fades the piece just added in and out with the rising half of a raised cosine, from exactly 0
    // (the fall is the same read backwards); a piece shorter than two fades gets half its length each.
    void soften_edges(std::int64_t length) {
        const auto n = static_cast<std::size_t>(length);
        const std::size_t f = std::min(static_cast<std::size_t>(fade_pairs), n / 2);
        const auto [left, right] = output.last(n);
        for (std::size_t i = 0; i < f; ++i) {
            const double g =
                0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(f));
            for (sample::value* v : {&left[i], &right[i], &left[n - 1 - i], &right[n - 1 - i]}) {
                *v = static_cast<sample::value>(std::lround(*v * g));
            }
        }
    }

    void settle() {
        if (last) {
            int position = last->get_start();
            input.snip(window, position, last->get_end() - last->get_start());
            last.reset();
        }
    }

    const sample& input;
    sample& window;
    sample& output;
    generation_log* log;
    int fade_pairs;
    std::int64_t limit; // no piece passes it; -1: none
    bool full = false;
    std::optional<werd> last;
};

int pick(const draw_fn& draw, std::size_t count) {
    return static_cast<int>(static_cast<std::size_t>(draw()) % count);
}

void walk(const grammar& g, std::vector<char>& sentence, const draw_fn& draw) {
    sentence.clear();
    sentence.push_back(g.first_class);
    while (sentence.back() != end_marker) {
        const auto& next = g.successors[class_index(sentence.back())];
        sentence.push_back(next[static_cast<std::size_t>(pick(draw, next.size()))]);
    }
    sentence.pop_back();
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

void generate_sentences(const sample& input, sample& window, sample& output, const grammar& g,
                        const class_lists& class_words, const std::vector<werd>& pauses,
                        const generation_plan& plan, std::vector<char>& sentence, const draw_fn& draw,
                        std::ostream& out, generation_log* log) {
    out << "starting new sentence generation...\n";
    // Room for the target and a long last sentence, so that a long output is not copied as it grows.
    if (plan.target_pairs > 0) {
        output.reserve(static_cast<std::size_t>(plan.target_pairs + plan.target_pairs / 8 + 30 * 44100));
    }
    const std::size_t short_pauses = pauses.size() / 3;
    // Sentence ends take from the longer pauses: the third from 66 % of the list on.
    const auto long_pauses_from = static_cast<std::size_t>(static_cast<double>(pauses.size()) * 0.66);
    splicer splice(input, window, output, log, plan.fade_pairs, plan.exact ? plan.target_pairs : -1);
    for (int number = 1; output.getLength() < plan.target_pairs && !splice.is_full(); ++number) {
        walk(g, sentence, draw);
        out << "Sentence #" << number << ": ";
        for (char letter : sentence) {
            out << letter;
        }
        out << ".\n";
        if (log != nullptr) {
            log->sentences.emplace_back(sentence.begin(), sentence.end());
        }
        for (char letter : sentence) {
            const auto& candidates = class_words[class_index(letter)];
            splice.add(candidates[static_cast<std::size_t>(pick(draw, candidates.size()))], true);
            if (plan.pauses_in_use) {
                splice.add(pauses[static_cast<std::size_t>(pick(draw, short_pauses))], false);
            }
        }
        if (plan.pauses_in_use) {
            splice.add(pauses[static_cast<std::size_t>(pick(draw, short_pauses)) + long_pauses_from], false);
        }
    }
    if (plan.exact && output.getLength() < plan.target_pairs) {
        const std::int64_t at = output.getLength();
        const auto n = static_cast<std::size_t>(plan.target_pairs - at);
        const auto [left, right] = output.grow(n); // grown, not cleared: the silence is written
        std::fill(left, left + n, 0);
        std::fill(right, right + n, 0);
        if (log != nullptr) {
            log->pieces.push_back({false, ' ', 0, 0, at, plan.target_pairs - at, true});
        }
    }
}
