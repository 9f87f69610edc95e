#include "platform/parallel_for.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace yammo {

namespace {

thread_local bool inside_a_call = false; // on a worker, or a caller while its call runs

class thread_pool {
  public:
    thread_pool() = default;
    thread_pool(const thread_pool&) = delete;
    thread_pool& operator=(const thread_pool&) = delete;
    ~thread_pool() { stop(); }

    void resize(int threads) {
        const std::lock_guard hold(calls);
        stop();
        wanted = threads;
    }

    int size() const { return wanted; }

    void run(std::size_t count, const std::function<void(std::size_t)>& body) {
        if (inside_a_call || count <= 1 || wanted <= 1) {
            return alone(count, body);
        }
        std::unique_lock hold(calls, std::try_to_lock);
        // A second thread's call, or a forked child's, whose threads stayed behind, does without.
        if (!hold.owns_lock() || (!workers.empty() && ::getpid() != owner)) {
            return alone(count, body);
        }
        start();
        if (workers.empty()) {
            return alone(count, body);
        }
        {
            const std::lock_guard g(m);
            job = &body;
            job_count = count;
            next = 0;
            failure = nullptr;
            active = workers.size();
            ++generation;
        }
        wake.notify_all();
        inside_a_call = true;
        work();
        inside_a_call = false;
        std::unique_lock g(m);
        finished.wait(g, [this] { return active == 0; });
        job = nullptr;
        if (failure) {
            std::rethrow_exception(std::exchange(failure, nullptr));
        }
    }

  private:
    static void alone(std::size_t count, const std::function<void(std::size_t)>& body) {
        const bool was = std::exchange(inside_a_call, true);
        try {
            for (std::size_t k = 0; k < count; ++k) {
                body(k);
            }
        } catch (...) {
            inside_a_call = was;
            throw;
        }
        inside_a_call = was;
    }

    void start() {
        if (!workers.empty()) {
            return;
        }
        owner = ::getpid();
        const unsigned seen = generation;
        for (int k = 1; k < wanted; ++k) {
            try {
                workers.emplace_back([this, seen] { serve(seen); });
            } catch (const std::system_error&) {
                break; // where no more threads are to be had (a cap on memory or on processes), fewer do
            }
        }
    }

    void stop() {
        {
            const std::lock_guard g(m);
            quitting = true;
        }
        wake.notify_all();
        for (std::thread& t : workers) {
            t.join();
        }
        workers.clear();
        quitting = false;
    }

    void serve(unsigned seen) {
        inside_a_call = true;
        for (;;) {
            std::unique_lock g(m);
            wake.wait(g, [&] { return quitting || generation != seen; });
            if (quitting) {
                return;
            }
            seen = generation;
            g.unlock();
            work();
            g.lock();
            if (--active == 0) {
                finished.notify_one();
            }
        }
    }

    void work() {
        for (std::size_t k; (k = next++) < job_count;) {
            try {
                (*job)(k);
            } catch (...) {
                const std::lock_guard g(m);
                if (!failure) {
                    failure = std::current_exception();
                }
                next = job_count;
            }
        }
    }

    std::mutex calls; // one call at a time uses the workers
    int wanted = cores_at_hand();
    std::vector<std::thread> workers;
    pid_t owner = 0;

    std::mutex m;
    std::condition_variable wake;
    std::condition_variable finished;
    bool quitting = false;
    unsigned generation = 0;
    const std::function<void(std::size_t)>* job = nullptr;
    std::size_t job_count = 0;
    std::atomic<std::size_t> next{0};
    std::size_t active = 0;
    std::exception_ptr failure;
};

thread_pool& the_pool() {
    static thread_pool pool;
    return pool;
}

} // namespace

void use_threads(int jobs) {
    the_pool().resize(jobs > 0 ? jobs : cores_at_hand());
}

int thread_count() {
    return the_pool().size();
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
    the_pool().run(count, body);
}

int cores_at_hand() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return CPU_COUNT(&allowed);
    }
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

} // namespace yammo
