#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yammo {

// A text to say, as words to find in the recording and the pauses its punctuation asks for.
//
//     for (const said_sentence& s : sentences_of_text("Hello, world. It is 12.")) ...
//     // {hello(comma) world(stop)} {it is twelve(stop)}
enum class pause_mark { none, comma, stop };

struct said_word {
    std::string word; // folded, as matched against the recording's words
    pause_mark pause = pause_mark::none;
};

struct said_sentence {
    std::vector<said_word> words;
};

// The sentences of `text`: it ends one at each line's end and at each ".", "!" or "?"; a ",", ";", ":"
// or dash asks for a short pause. Numbers are spelled out ("12" gives "twelve"); a sentence left with no
// word is dropped. The last word of every sentence ends it with a stop.
std::vector<said_sentence> sentences_of_text(std::string_view text);

// A word as the text and the recording's words are matched: in lower case, its punctuation stripped
// save an apostrophe inside it ("Don't!" gives "don't"), and a recogniser's alternate mark dropped
// ("read(2)" gives "read"). Empty when nothing of a word is left.
std::string folded_word(std::string_view word);

} // namespace yammo
