#pragma once

#include <array>
#include <iosfwd>
#include <vector>

#include "analysis/pitch_classes.h"
#include "analysis/werd.h"
#include "synthesis/chain.h"
#include "synthesis/sentence_ends.h"

namespace yammo {

constexpr char end_marker = 'X'; // "a sentence may end here"

// Which class may follow which, learned from the order of the words: each follower once,
// alphabetically, and the end marker after the class of every word that ends a sentence of the recording.
struct grammar {
    char first_class = ' ';
    char last_class = ' ';
    std::array<std::vector<char>, max_class_count> successors;
    int count = class_count; // the classes in use, A on
    chain memory;            // built for a longer memory or weighted draws; empty: successors alone
    int most_words = 0;      // a walk past this many words ends where it first may; 0: no cap
};

// Needs at least one word.
void build_grammar(const std::vector<werd>& words, grammar& g, std::ostream& out, int count = class_count,
                   const sentence_setting& sentences = {});
void print_grammar(const grammar& g, std::ostream& out);

} // namespace yammo
