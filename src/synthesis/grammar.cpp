/*
 * Learns from the order of the words which class follows which, and prints it. Followers are
 * gathered with repeats, then thinned, and end markers go in last. The lists are appended to, not
 * cleared, so they must be empty on entry.
 */
#include "synthesis/grammar.h"

#include <ostream>

namespace yammo {

void build_grammar(const std::vector<werd>& words, grammar& g, std::ostream& out, int count,
                   const sentence_setting& sentences) {
    out << "Calculating grammar..." << std::flush;
    g.count = count;
    g.most_words = sentences.most_words;
    g.first_class = words.front().get_word_class();
    g.last_class = words.back().get_word_class();
    // Collecting by follower letter first leaves every list grouped alphabetically.
    for (int t = 0; t < count; ++t) {
        const char follower = class_letter(t);
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i + 1].get_word_class() == follower) {
                g.successors[class_index(words[i].get_word_class())].push_back(follower);
            }
        }
    }
    for (auto& list : g.successors) {
        // Equal letters are neighbours by now, so comparing neighbours finds each repeat. After an
        // erase t stays put, since the next entry may be equal too: B B B D becomes B B D, then B
        // D.
        for (std::size_t t = 0; t + 1 < list.size();) {
            if (list[t] == list[t + 1]) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(t) + 1);
            } else {
                ++t;
            }
        }
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto& list = g.successors[class_index(words[i].get_word_class())];
        // The marker can only be last, so looking at the back is enough to add it once.
        if (ends_sentence(words, i, sentences.pause_pairs) && (list.empty() || list.back() != end_marker)) {
            list.push_back(end_marker);
        }
    }
    out << "done.\n";
}

void print_grammar(const grammar& g, std::ostream& out) {
    out << "[start]: " << g.first_class << '\n';
    for (int c = 0; c < g.count; ++c) {
        out << "      " << class_letter(c) << ": ";
        for (char entry : g.successors[static_cast<std::size_t>(c)]) {
            if (entry == end_marker) {
                out << "[end]";
            } else {
                out << entry;
            }
        }
        out << '\n';
    }
}

} // namespace yammo
