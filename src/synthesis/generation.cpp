#include "synthesis/generation.h"

#include <ostream>

namespace {

// The retained first pair of the window, then pairs start through end of the input.
void splice(const sample& input, sample& window, sample& output, const werd& stretch) {
    int position = stretch.get_start();
    input.snip(window, position, stretch.get_end() - stretch.get_start());
    output.append(window);
}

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
                        std::ostream& out) {
    out << "starting new sentence generation...\n";
    const std::size_t short_pauses = pauses.size() / 3;
    // Sentence ends take from the longer pauses: the third from 66 % of the list on.
    const auto long_pauses_from = static_cast<std::size_t>(static_cast<double>(pauses.size()) * 0.66);
    for (int number = 1; output.getLength() < plan.target_pairs; ++number) {
        walk(g, sentence, draw);
        out << "Sentence #" << number << ": ";
        for (char letter : sentence) {
            out << letter;
        }
        out << ".\n";
        for (char letter : sentence) {
            const auto& candidates = class_words[class_index(letter)];
            splice(input, window, output,
                   candidates[static_cast<std::size_t>(pick(draw, candidates.size()))]);
            if (plan.pauses_in_use) {
                splice(input, window, output, pauses[static_cast<std::size_t>(pick(draw, short_pauses))]);
            }
        }
        if (plan.pauses_in_use) {
            splice(input, window, output,
                   pauses[static_cast<std::size_t>(pick(draw, short_pauses)) + long_pauses_from]);
        }
    }
}
