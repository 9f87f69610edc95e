#pragma once

#include <string>
#include <vector>

#include "analysis/recogniser.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

// The words and pauses of a recording from what the recogniser heard, in input order: every heard word a
// word with its text, every gap between two words of 0.07 s to 2 s a pause with its crossing frequency,
// the same records the silence test makes. `texts[i]` is what was heard in `words[i]`, `confidences[i]` how
// surely.
void words_from_heard(const sample& input, const std::vector<heard_word>& heard, std::vector<werd>& words,
                      std::vector<std::string>& texts, std::vector<double>& confidences,
                      std::vector<werd>& pauses);

// Leaves out the words heard less surely than `least`, with their texts and confidences; the pauses stay
// as they were, so that an unsure word's time becomes neither a word nor a pause.
void keep_sure_words(double least, std::vector<werd>& words, std::vector<std::string>& texts,
                     std::vector<double>& confidences);

// The recogniser's pauses joined by the silences the speech activity found, in input order. A word
// that runs into a silence is drawn back to its edge, if it keeps half its length; then each silence's
// longest part between two words, when it is 0.07 s to 2 s long, becomes a pause with its crossing
// frequency, in the place of the recogniser's gap it lies in, if any. Returns how many of the pauses
// are silences the recogniser heard no gap in.
std::size_t join_silences(const sample& input, std::vector<werd>& words, const std::vector<werd>& silences,
                          std::vector<werd>& pauses);

} // namespace yammo
