#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "platform/progress.h"

namespace yammo {

// How one call shares its items out.
struct sharing {
    std::size_t at_once = 0; // at most this many items at a time; 0: one per thread
    // The fraction of the items finished, told on the caller's thread alone: between its items when it
    // does them itself, otherwise while the workers do them (the caller then does none).
    progress_fn progress;
    std::chrono::milliseconds every{200}; // how often it is told while no item finishes
};

// A set of threads that work through numbered items: one count of threads, started at the first call
// that needs them and serving every call after it.
//
//     executor threads(4);     // no more than four items at once; 0: one per core at hand
//     threads.for_each(blocks, [&](std::size_t b) { out[b] = measure(b); });        // the caller and 3 more
//     threads.for_each(files.size(), analyse_one, {.progress = counter.as_function()}); // 4 workers
//
// Every index is handed to exactly one thread, one at a time as threads come free, so items of very
// different length share out well; the call returns once all are done. As long as each index writes only
// its own results, they are the same on any number of threads. With one thread, or one item, the caller
// does the work itself and no thread is started. A call made from inside an item takes the workers no
// other call is using and does the rest itself, so calls nest.
class executor {
  public:
    explicit executor(int threads);
    executor(const executor&) = delete;
    executor& operator=(const executor&) = delete;
    ~executor();

    // Another count (0: the cores at hand); the workers started for the old one stop first. Not while a
    // call runs.
    void resize(int threads);

    // The threads the work is shared among, the caller's own included.
    int size() const { return wanted; }

    // Calls body(k) for every k below count. The first exception a body throws is thrown here, once
    // every thread has left the call; the indices not yet begun are then skipped.
    void for_each(std::size_t count, const std::function<void(std::size_t)>& body, const sharing& how = {});

  private:
    struct job;
    void alone(std::size_t count, const std::function<void(std::size_t)>& body, const sharing& how);
    std::size_t start(std::size_t helpers);
    void stop();
    void serve();
    static void work(job& j);
    job* open_job();

    int wanted;
    std::mutex calls; // the workers' starting and stopping
    std::vector<std::thread> workers;
    pid_t owner = 0; // the process that started them

    std::mutex m;
    std::condition_variable wake;
    std::condition_variable left; // a helper has left a job
    std::list<job*> open;         // jobs that still take helpers, oldest first
    std::atomic<int> idle{0};     // workers waiting for a job
    std::atomic<int> started{0};  // workers there are
    bool quitting = false;
};

// The cores this process may run on (taskset, a container's share), not all the machine has: what
// every share of the work takes when --jobs leaves it open.
int cores_at_hand();

} // namespace yammo
