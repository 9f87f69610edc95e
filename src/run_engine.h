#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corpus/corpus.h"
#include "corpus_generation.h"
#include "corpus_run.h"
#include "request/run_observer.h"
#include "request/run_request.h"
#include "run.h"

namespace yammo {

// What every front end runs a request through: it sets the run's threads, once, from the request, owns
// the run's objects, and tells `observer` all the run has to say. A front end makes one and calls it once.
//
//     terminal_observer seen(std::cout);
//     run_engine engine(request, seen);
//     const std::int64_t pairs = engine.run_one();              // one recording, endless or not
//     const corpus_outcome done = engine.run_corpus(names);     // several, or one through an index
class run_engine {
  public:
    run_engine(const run_request& request, run_observer& observer);

    // One recording, request.input_name, as run_job does it. Returns the pairs written.
    std::int64_t run_one();

    // A corpus of `names`, as run_corpus_job does it.
    corpus_outcome run_corpus(const std::vector<std::string>& names);

  private:
    const run_request& request;
    run_observer& seen;
    run_objects recording; // the one recording, read whole, and its analysis; unused by a corpus
    corpus pool;           // what the output draws on: that recording alone, or every recording's words
    generated_output made; // the grammar, the plan, and where its stretches are read (the recording's pairs)
};

} // namespace yammo
