#pragma once

#include <string>

#include "cli/options.h"

namespace yammo {

// The rules between options, each the reason the options cannot go together, or empty when they can.

// Why the length does not fit a WAV file, which only WAV output is bound by.
std::string too_long_for_the_format(const batch_options& o);

// Why the options cannot go with --endless (or --realtime without it). An endless output is written as
// it is made, so nothing may need the whole of it: not the records that list its pieces, not a loudness
// measured over it.
std::string not_endless(const batch_options& o);

// Why the options cannot go with several recordings (or the index with what they ask).
std::string not_a_corpus(const batch_options& o);

// Why --max-word cannot be kept: shorter than the shortest word kept, --min-word's or its default for
// the threshold, since a word is split only into parts no shorter than that.
std::string word_lengths_clash(const batch_options& o);

// Why the classes or the grammar's order cannot be walked: --order past the words' chain's longest with
// --grammar words.
std::string order_not_taken(const batch_options& o);

// Why --rate cannot be encoded in the output's format or the cuts'.
std::string rate_not_encoded(const batch_options& o);

// Why a text cannot be said as asked: --say and --script both, an empty text, no recognised words to say
// it with, --strict with no text, or an option of the grammar's walks beside it.
std::string say_clash(const batch_options& o);

} // namespace yammo
