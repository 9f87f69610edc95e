#pragma once

#include <cstddef>
#include <functional>

#include "platform/executor.h"

namespace yammo {

// The run's threads: one executor, whose count every share of the work takes.
//
//     use_threads(request.jobs);    // once, before the phases; 0: a thread per core at hand
//     parallel_for(blocks, [&](std::size_t b) { out[b] = measure(b); });
//     parallel_for(files.size(), analyse_one, {.progress = counter.as_function()});
//
// See executor for what a call guarantees.
void use_threads(int jobs);

// The threads parallel_for shares its work among, the caller's own included.
int thread_count();

// Calls body(k) for every k below count, on the run's threads. The first exception a body throws is
// thrown here, once every thread has stopped; the indices not yet begun are then skipped.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, const sharing& how = {});

} // namespace yammo
