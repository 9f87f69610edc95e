#pragma once

#include <iosfwd>

#include "corpus/corpus.h"
#include "synthesis/chain.h"
#include "synthesis/grammar.h"

namespace yammo {

// One grammar from every recording of the corpus, each read on its own: a class follows another only
// where it does within one recording, a sentence may end wherever one of a recording's sentences does
// (after its last class at least), and the walk starts from the first recording's first. Of one
// recording, the grammar a single run builds. Prints what build_grammar prints. Needs a word in at
// least one recording.
void build_corpus_grammar(const corpus& pool, const chain_setting& setting, grammar& g, std::ostream& out,
                          const sentence_setting& sentences = {});

} // namespace yammo
