#pragma once

#include <string>
#include <vector>

#include "corpus/corpus.h"
#include "corpus_generation.h"
#include "report/run_record.h"

namespace yammo {

// The records of an output made from several recordings: the JSON, with an `inputs` list and the
// `source` of every word, pause and piece; one label track per recording; the output's labels naming
// the recording of each piece. Positions are each recording's own. The report shows `warnings`.
std::vector<record_file> make_corpus_records(const corpus& pool, const generated_output& made,
                                             const run_request& request,
                                             const std::vector<std::string>* warnings = nullptr);

// Recording `s`'s words (with their classes in the corpus) and pauses alone, at its own positions, as
// its analysis would be recorded alone; without its audio.
analysis_record analysis_record_of(const corpus& pool, std::size_t s);

// Where recording `source`'s label track goes: `name` with the index before its extension
// (labels.txt: labels-0.txt, labels-1.txt, ...).
std::string numbered_name(const std::string& name, std::size_t source);

} // namespace yammo
