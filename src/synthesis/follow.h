#pragma once

#include <string>
#include <vector>

#include "analysis/werd.h"
#include "synthesis/generation.h"

namespace yammo {

// A recording's class sequence, cut into its sentences where a long pause (one that would end a
// generated sentence: the last third of `sorted_pauses`, and longer than the middle one) lies between
// two words. With too few pauses to
// tell, the whole recording is one sentence.
std::vector<std::string> sentences_of(const std::vector<werd>& words, const std::vector<werd>& sorted_pauses,
                                      bool enough_pauses);

// The sentences with only the classes that have a word in `class_words`; a sentence left empty goes.
std::vector<std::string> followable(const std::vector<std::string>& sentences,
                                    const class_lists& class_words);

} // namespace yammo
