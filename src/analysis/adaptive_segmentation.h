#pragma once

#include <iosfwd>
#include <vector>

#include "analysis/speech_activity.h"
#include "analysis/werd.h"
#include "audio/sample_rate.h"

namespace yammo {

// The adaptive analysis's words and pauses, from the activity alone, in the place of the chunk passes:
// a word is a stretch whose activity rises clearly above the steady floor somewhere, followed out on both
// sides for as long as anything at all rises above it, so that onsets, decays and a trailing s stay in.
// Stretches closer than a pause's length are one word. A pause is the gap between two words, from 0.07 s
// to 2 s long. Every record lies inside the input and no two words overlap.
//
//     word_limits limits{min_pairs, max_pairs};
//     locate_words_by_activity(activity, input.getLength(), limits, words, pauses, out);
struct word_limits {
    int min_pairs = 0; // shorter words are dropped
    int max_pairs = 0; // longer ones are split at their quietest frame; 0: never
};

// The adaptive analysis's own limits, chosen on the word truth in bench/words.
constexpr int auto_min_word_ms = 60;
constexpr int auto_max_word_ms = 0;
// The margin its words are cut with, on each side, where no --pad is given: its bounds follow the
// activity until it meets the floor, and a human voice's soft onset, decay or trailing hiss goes on below
// it. On bench/edges' human-like talk 30 ms takes the cuts more than 30 ms inside a word from 14 % to
// 5 %; 40 ms takes them only to 3.5 % and narrows a tenth of the pauses' cuts below 50 ms.
constexpr int auto_margin_ms = 30;

void locate_words_by_activity(const speech_activity& activity, int pairs, const word_limits& limits,
                              std::vector<werd>& words, std::vector<werd>& pauses, std::ostream& out);

// Splits every word longer than `max_pairs` at the frame of least activity that leaves both parts at
// least `min_pairs` long, until none is longer or none can be split.
void split_long_words(const speech_activity& activity, const word_limits& limits, std::vector<werd>& words);

} // namespace yammo
