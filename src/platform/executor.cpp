#include "platform/executor.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <utility>

namespace yammo {

namespace {

thread_local bool on_a_worker = false;
thread_local int inside = 0; // the items this thread is in, one inside another

} // namespace

struct executor::job {
    const std::function<void(std::size_t)>& body;
    const std::size_t count;
    const std::size_t helpers; // how many workers may join
    std::size_t joined = 0;    // these two under the executor's lock
    std::size_t active = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure; // the first, set under `watch`
    // Where the caller waits to tell the progress; each finished item wakes it.
    const bool watched;
    std::mutex watch;
    std::condition_variable progressed;
};

executor::executor(int threads) : wanted(threads > 0 ? threads : cores_at_hand()) {}

executor::~executor() {
    stop();
}

void executor::resize(int threads) {
    const std::lock_guard hold(calls);
    stop();
    wanted = threads > 0 ? threads : cores_at_hand();
}

void executor::for_each(std::size_t count, const std::function<void(std::size_t)>& body, const sharing& how) {
    const auto threads = static_cast<std::size_t>(wanted);
    const std::size_t at_once = std::min({count, threads, how.at_once > 0 ? how.at_once : threads});
    // Inside an item, with every worker there can be busy, a call does its items itself without asking.
    if (at_once <= 1 || (inside > 0 && idle == 0 && started == wanted)) {
        return alone(count, body, how);
    }
    // A caller that tells the progress does no item, so that it can tell it while long items run; a
    // call from inside an item, whose thread is not the one that writes to the terminal, tells it at its end.
    const bool reports = how.progress && !on_a_worker;
    const std::size_t helpers = start(reports ? at_once : at_once - 1);
    if (helpers == 0) {
        return alone(count, body, how);
    }
    job j{body, count, helpers, 0, 0, {0}, {0}, {false}, nullptr, reports, {}, {}};
    {
        const std::lock_guard g(m);
        open.push_back(&j);
    }
    wake.notify_all();
    if (reports) {
        std::unique_lock g(j.watch);
        for (std::size_t seen = 0; seen < count && !j.failed;) {
            j.progressed.wait_for(g, how.every, [&] { return j.finished != seen || j.failed; });
            seen = j.finished;
            g.unlock();
            how.progress(static_cast<double>(seen) / static_cast<double>(count));
            g.lock();
        }
    } else {
        work(j);
    }
    {
        std::unique_lock g(m);
        open.remove(&j);
        left.wait(g, [&] { return j.active == 0; });
    }
    if (j.failure) {
        std::rethrow_exception(j.failure);
    }
    if (how.progress && !reports) {
        how.progress(1);
    }
}

void executor::alone(std::size_t count, const std::function<void(std::size_t)>& body, const sharing& how) {
    // A single item is not counted as inside, so that the calls it makes are shared out.
    const int within = count > 1 ? 1 : 0;
    inside += within;
    try {
        for (std::size_t k = 0; k < count; ++k) {
            body(k);
            if (how.progress) {
                how.progress(static_cast<double>(k + 1) / static_cast<double>(count));
            }
        }
    } catch (...) {
        inside -= within;
        throw;
    }
    inside -= within;
}

std::size_t executor::start(std::size_t helpers) {
    const std::lock_guard hold(calls);
    if (workers.empty()) {
        owner = ::getpid();
    } else if (::getpid() != owner) {
        return 0; // a forked child, whose workers stayed behind in its parent
    }
    // Enough workers that `helpers` of them may be free, with those busy in other calls, up to the count.
    const std::size_t busy = workers.size() - std::min(workers.size(), static_cast<std::size_t>(idle));
    const std::size_t most = std::min(busy + helpers, static_cast<std::size_t>(wanted));
    while (workers.size() < most) {
        try {
            workers.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break; // where no more threads are to be had (a cap on memory or on processes), fewer do
        }
        started = static_cast<int>(workers.size());
    }
    return std::min(helpers, workers.size());
}

void executor::stop() {
    if (!workers.empty() && ::getpid() != owner) {
        // A forked child has none of these threads to join; their records are left as they are.
        new std::vector<std::thread>(std::move(workers));
        workers.clear();
        started = 0;
        return;
    }
    {
        const std::lock_guard g(m);
        quitting = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) {
        t.join();
    }
    workers.clear();
    started = 0;
    quitting = false;
}

executor::job* executor::open_job() {
    for (job* j : open) {
        if (j->joined < j->helpers && j->next < j->count) {
            return j;
        }
    }
    return nullptr;
}

void executor::serve() {
    on_a_worker = true;
    std::unique_lock g(m);
    for (;;) {
        job* j = nullptr;
        ++idle;
        wake.wait(g, [&] { return quitting || (j = open_job()) != nullptr; });
        --idle;
        if (quitting) {
            return;
        }
        ++j->joined;
        ++j->active;
        g.unlock();
        work(*j);
        g.lock();
        --j->active;
        left.notify_all();
    }
}

void executor::work(job& j) {
    ++inside;
    for (std::size_t k; (k = j.next++) < j.count;) {
        try {
            j.body(k);
        } catch (...) {
            const std::lock_guard g(j.watch);
            if (!j.failure) {
                j.failure = std::current_exception();
            }
            j.failed = true;
            j.next = j.count;
        }
        ++j.finished;
        if (j.watched) {
            { const std::lock_guard g(j.watch); } // the caller is waiting, or will see the count
            j.progressed.notify_one();
        }
    }
    --inside;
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
