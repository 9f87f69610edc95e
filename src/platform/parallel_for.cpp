/*
 * Forwards each call to one executor shared by the whole process.
 */
#include "platform/parallel_for.h"

namespace yammo {

namespace {

// Built on first use, whichever function comes first; 0 holds until use_threads resizes it.
executor& run_threads() {
    static executor threads(0);
    return threads;
}

} // namespace

void use_threads(int jobs) {
    run_threads().resize(jobs);
}

int thread_count() {
    return run_threads().size();
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, const sharing& how) {
    run_threads().for_each(count, body, how);
}

} // namespace yammo
