#pragma once

#include <array>
#include <iosfwd>
#include <vector>

#include "analysis/werd.h"

namespace yammo {

constexpr int class_count = 6;   // the pitch classes A to F
constexpr char end_marker = 'X'; // "a sentence may end here"

inline std::size_t class_index(char letter) {
    return static_cast<std::size_t>(letter - 'A');
}

// Which class may follow which, learned from the order of the words: each follower once,
// alphabetically, and the end marker after the class of the last word.
struct grammar {
    char first_class = ' ';
    char last_class = ' ';
    std::array<std::vector<char>, class_count> successors;
};

// Needs at least one word.
void build_grammar(const std::vector<werd>& words, grammar& g, std::ostream& out);
void print_grammar(const grammar& g, std::ostream& out);

} // namespace yammo
