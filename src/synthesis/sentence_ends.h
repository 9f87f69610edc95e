#pragma once

#include <cstddef>
#include <vector>

#include "analysis/werd.h"
#include "audio/sample_rate.h"

namespace yammo {

// Where the recording's sentences end, for a grammar to learn, and how long a walked sentence may grow.
//
//     const sentence_setting how{.pause_pairs = sentence_pause_pairs, .most_words = 40};
//     ends_sentence(words, k, how.pause_pairs); // after words[k]: its last word, or a long gap follows
//
// A gap between two words this long ends a sentence of the recording. A human reader's full stops are
// longer, their commas and breaths shorter; on the 30-minute bench talk under -t auto, any bound from 0.3
// to 0.5 s keeps a 60 s output within 1.5 times its length in 96 to 98 walks of 100, 0.6 s in 87, none in 51.
constexpr double sentence_pause_seconds = 0.5;
constexpr int sentence_pause_pairs = static_cast<int>(sentence_pause_seconds * SAMPLE_RATE);

// --grammar words caps its sentences at this many words unless told otherwise; no cap may be higher.
constexpr int default_words_per_walked_sentence = 40;
constexpr int most_words_per_sentence = 1000;

struct sentence_setting {
    int pause_pairs = 0; // a gap between two words at least this long ends a sentence; 0: only the last word
    int most_words = 0;  // past this many words a walk ends at its first possible end; 0: no cap
};

// Whether a sentence of the recording (words in time order) ends after words[k].
bool ends_sentence(const std::vector<werd>& words, std::size_t k, int pause_pairs);

} // namespace yammo
