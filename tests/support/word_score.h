#pragma once

#include <string>
#include <vector>

namespace yammo {

// How well a segmentation's words and pauses match the words a listener hears, from a truth of every
// spoken word's bounds. All stretches are [start, end) in pairs at 44100 a second.
//
//     const word_score s = score_segmentation(truth, found_words, found_pauses);
//     s.coverage();   // the share of spoken time inside found words
struct stretch {
    int start = 0;
    int end = 0;
};

struct word_score {
    double word_pairs = 0;    // spoken time, all words
    double covered_pairs = 0; // of it, inside a found word
    int words = 0;
    int words_missed = 0;        // less than half inside found words
    double start_lost_pairs = 0; // summed over the words not missed: before the first covered pair
    double end_lost_pairs = 0;   // and after the last
    int cuts = 0;                // found words' starts and ends
    int cuts_inside = 0;         // of them, in the middle half of a spoken word
    int cuts_deep = 0;           // of them, inside a spoken word by more than 30 ms
    int true_pauses = 0;         // gaps between spoken words of 70 ms or more
    int true_pauses_found = 0;   // overlapped by a found pause by half of it, or 50 ms
    int pauses_found = 0;        // found pauses
    int false_pauses = 0;        // of them, wholly inside one spoken word
    double outside_pairs = 0;    // found words' time outside every spoken word
    int words_found = 0;
    double found_pairs = 0; // found words' time

    double coverage() const { return word_pairs > 0 ? covered_pairs / word_pairs : 0; }
    double start_lost_ms() const;
    double end_lost_ms() const;
    double inside_share() const { return cuts > 0 ? static_cast<double>(cuts_inside) / cuts : 0; }
    double deep_share() const { return cuts > 0 ? static_cast<double>(cuts_deep) / cuts : 0; }
    double pause_recall() const { return true_pauses > 0 ? double(true_pauses_found) / true_pauses : 0; }
    double outside_share() const { return found_pairs > 0 ? outside_pairs / found_pairs : 0; }
    double false_pause_share() const { return pauses_found > 0 ? double(false_pauses) / pauses_found : 0; }
    // Several files' scores as one.
    word_score& operator+=(const word_score& other);
};

word_score score_segmentation(const std::vector<stretch>& truth, const std::vector<stretch>& words,
                              const std::vector<stretch>& pauses);

// One row of figures, for a table: coverage %, missed, ms lost at start and end, % cuts inside, pause
// recall %, % false pauses, then the words found and the share of their time outside spoken words.
std::string score_row(const word_score& s);
std::string score_header();

// A row on the words' edges alone: % cuts more than 30 ms inside a word, ms lost at start and end,
// coverage %, pause recall %, and the share of found time outside spoken words.
std::string edge_row(const word_score& s);
std::string edge_header();

// The words of a text as a recogniser spells them: lower case, without punctuation (an apostrophe
// stays, as in "don't"; a hyphen parts two words).
std::vector<std::string> plain_words(const std::string& text);

// How far what was heard is from what was said: the substitutions, insertions and deletions that turn
// one into the other, fewest first (Levenshtein over words), beside the count of words said.
struct word_errors {
    int edits = 0;
    int said = 0;
    double rate() const { return said > 0 ? static_cast<double>(edits) / said : 0; }
    word_errors& operator+=(const word_errors& other) {
        edits += other.edits;
        said += other.said;
        return *this;
    }
};

word_errors word_errors_of(const std::vector<std::string>& said, const std::vector<std::string>& heard);

} // namespace yammo
