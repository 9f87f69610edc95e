#pragma once

#include <string>
#include <vector>

#include "analysis/recogniser.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

// The words and pauses of a recording from what the recogniser heard, in input order: every heard word a
// word with its text, every gap between two words of 0.07 s to 2 s a pause with its crossing frequency,
// the same records the silence test makes. `texts[i]` is what was heard in `words[i]`.
void words_from_heard(const sample& input, const std::vector<heard_word>& heard, std::vector<werd>& words,
                      std::vector<std::string>& texts, std::vector<werd>& pauses);

} // namespace yammo
