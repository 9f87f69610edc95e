#pragma once

#include <string>

namespace yammo {

// A text for the recordings to say in their own recorded words, in place of walks through the grammar.
struct say_setting {
    std::string text; // one sentence a line (and more where a line has full stops); empty: no text
    bool strict =
        false; // a word the recordings never say refuses the text, rather than being spelled or left
};

} // namespace yammo
