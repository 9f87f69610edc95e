#pragma once

#include <cstddef>
#include <functional>

namespace yammo {

// Work shared out among the run's threads, which start at the first call and serve every phase after it.
//
//     use_threads(request.jobs);                                    // once, before the phases; 0: a core
//     each parallel_for(blocks, [&](std::size_t b) { out[b] = measure(b); });
//
// Every index is handed to exactly one thread and the call returns once all are done. As long as each
// index writes only its own results, they are the same on any number of threads. A call made from
// inside another one, or from a second thread while one runs, works through its indices on its own.
void use_threads(int jobs);

// The threads parallel_for shares its work among, the caller's own included.
int thread_count();

// The cores this process may run on (taskset, a container's share), not all the machine has: what
// every share of the work takes when --jobs leaves it open.
int cores_at_hand();

// Calls body(k) for every k below count, on the run's threads. The first exception a body throws is
// thrown here, once every thread has stopped; the indices not yet begun are then skipped.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);

} // namespace yammo
