#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/werd.h"
#include "synthesis/draws.h"
#include "synthesis/sentence_ends.h"

namespace yammo {

// A Markov chain over the recognised words themselves: which recorded word followed each run of the
// last `order` words' texts, within the recording's sentences.
//
//     const word_chain chain = build_word_chain(run.words, run.word_texts, 2);
//     const std::vector<int> sentence = walk_words(chain, draw); // indexes into run.words
//
// Every order + 1 consecutive words of a walk were said in that order in the recording, and a walk begins
// with words that began a sentence there and ends where one ended.
struct word_chain {
    int order = 2;
    // Each context (the texts' numbers; -1 before a sentence's first word) and the words that followed it,
    // as indexes into the words, once for every time; -1: the sentence ended.
    std::map<std::vector<int>, std::vector<int>> followers;
    std::vector<int> numbers;    // each word's text's number
    int most_words = 0;          // a walk past this many words ends where it first may; 0: no cap
    std::set<int> final_numbers; // the texts that ended a sentence of the recording
};

// The range of orders, and the default.
constexpr int lowest_word_order = 1;
constexpr int highest_word_order = 3;
constexpr int default_word_order = 2;

// `texts[i]` is what `words[i]` says; the words in input order. A gap of sentence_pause_seconds between
// two words ends a sentence of the recording.
word_chain build_word_chain(const std::vector<werd>& words, const std::vector<std::string>& texts, int order,
                            int most_words = 0);

// One sentence: the words drawn in turn until a sentence end, or a context nothing followed, is drawn;
// past the chain's most_words words (when set), until a word that ended a sentence of the recording is
// reached, whatever the words before it.
std::vector<int> walk_words(const word_chain& chain, const draw_fn& draw);

} // namespace yammo
