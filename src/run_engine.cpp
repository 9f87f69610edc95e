/*
 * Applies the request's thread count on construction, then passes the engine's own objects to the
 * job for one recording or for a corpus.
 */
#include "run_engine.h"

#include "platform/parallel_for.h"

namespace yammo {

run_engine::run_engine(const run_request& request, run_observer& observer)
    : request(request), seen(observer) {
    use_threads(request.jobs);
}

std::int64_t run_engine::run_one() {
    return run_job(request, seen, recording, pool, made);
}

corpus_outcome run_engine::run_corpus(const std::vector<std::string>& names) {
    return run_corpus_job(request, names, seen, pool, made);
}

} // namespace yammo
