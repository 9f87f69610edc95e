#pragma once

#include <string>
#include <vector>

#include "audio/sample.h"

namespace yammo {

// Fluent sentences spoken by espeak-ng, with every word's bounds known to the pair: a truth to score a
// segmentation against.
//
//     const spoken_text talk = speak(sentences, {"en-us", 160});
//     talk.pairs;   // 44100 pairs a second, the same in both channels
//     talk.words;   // in order; [start, end) in pairs
//
// A word starts at espeak-ng's word event and ends where the next word's event (or the end of its clause)
// is, and both are then drawn in over what is inaudible: 1 ms steps quieter than 45 dB below the text's
// loudest, which is where espeak-ng leaves a comma's or a full stop's silence. espeak-ng gives an
// unstressed "the" or "an" no event of its own: it is held with the word before it.
struct spoken_word {
    int start = 0;
    int end = 0;
    std::string text;
};

struct spoken_text {
    sample pairs;
    std::vector<spoken_word> words;
};

struct voice_setting {
    std::string voice;    // an espeak-ng voice name, with a variant after + if wanted (en-us+f3)
    int words_per_minute; // espeak-ng's rate
    std::string name() const { return voice + " " + std::to_string(words_per_minute); }
};

// Empty (no pairs, no words) when espeak-ng or the voice is not there.
spoken_text speak(const std::string& text, const voice_setting& how);

// A few paragraphs of read prose, each a few sentences long, with commas and short words.
const std::vector<std::string>& truth_texts();

// The voices and rates the truth is spoken in.
const std::vector<voice_setting>& truth_voices();

} // namespace yammo
