#include "platform/interrupt_cleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <sched.h>
#include <unistd.h>

namespace yammo {

namespace {

// Fixed storage claimed with atomics, because a signal handler may neither allocate nor lock.
// A slot goes free -> filling -> armed -> free in its owner's hands; a signal takes an armed one
// through removing to removed, and its owner frees it from there.
enum slot_state : int { free_slot, filling, armed, removing, removed };
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::size_t longest_path = 4096;
std::atomic<int> states[remove_on_interrupt::most_armed];
char paths[remove_on_interrupt::most_armed][longest_path];

// Each handler there before ours, written before ours is installed for that signal, so that the
// handler only ever reads one that is complete.
struct sigaction before[NSIG];
bool taken[NSIG];      // whether ours replaced it; only under `installing`
std::mutex installing; // never touched by the handler
int living = 0;        // guards alive; under `installing`

extern "C" void remove_and_end(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    for (auto& state : states) {
        int expected = armed;
        if (state.compare_exchange_strong(expected, removing)) {
            const auto slot = static_cast<std::size_t>(&state - states);
            ::unlink(paths[slot]);
            state.store(removed);
        }
    }
    // A file that a handler on another thread is removing must be gone before this one ends the process.
    for (const auto& state : states) {
        while (state.load() == removing) {
            ::sched_yield();
        }
    }
    ::sigaction(sig, &before[sig], nullptr);
    // A fault comes back when the faulting instruction runs again, now to whoever handled it before
    // (the default, or a sanitizer with its report); a signal that was sent is sent again, once: it
    // stays blocked until this handler returns, and then meets the handler there before.
    if (info == nullptr || info->si_code <= 0) {
        ::raise(sig);
    }
    errno = saved_errno;
}

bool is_ours(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == remove_and_end;
}

// Every signal whose default action ends the process.
template <typename F> void for_each_ending_signal(F f) {
    for (const int sig : {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,  SIGBUS,  SIGFPE,
                          SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,  SIGXCPU, SIGXFSZ,
                          SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGSTKFLT}) {
        f(sig);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        f(sig);
    }
}

void install() {
    struct sigaction ours {};
    ours.sa_sigaction = remove_and_end;
    ours.sa_flags = SA_SIGINFO;
    // No handler of ours runs inside another on the same thread, where it would wait for itself.
    sigfillset(&ours.sa_mask);
    for_each_ending_signal([&](int sig) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0) {
            return;
        }
        if (is_ours(now)) {
            // Put back by a nested handler's end after ours had gone: the one before ours is still known.
            taken[sig] = true;
            return;
        }
        // A run under nohup, or in a background job, keeps ignoring what it ignores.
        if (now.sa_handler == SIG_IGN) {
            return;
        }
        before[sig] = now;
        taken[sig] = ::sigaction(sig, &ours, nullptr) == 0;
    });
}

void uninstall() {
    for_each_ending_signal([](int sig) {
        struct sigaction now {};
        // Where someone has put a handler of their own over ours since, theirs stays: they put ours back
        // when they are done.
        if (taken[sig] && ::sigaction(sig, nullptr, &now) == 0 && is_ours(now)) {
            ::sigaction(sig, &before[sig], nullptr);
        }
        taken[sig] = false;
    });
}

} // namespace

remove_on_interrupt::remove_on_interrupt(const std::string& path) {
    {
        const std::lock_guard lock(installing);
        if (living++ == 0) {
            install();
        }
    }
    if (path.size() >= longest_path) {
        return; // too long to keep; such a path fails to open anyway
    }
    for (int i = 0; i < most_armed; ++i) {
        int expected = free_slot;
        if (states[i].compare_exchange_strong(expected, filling)) {
            std::memcpy(paths[i], path.c_str(), path.size() + 1);
            states[i].store(armed);
            slot = i;
            return;
        }
    }
}

remove_on_interrupt::~remove_on_interrupt() {
    if (slot >= 0) {
        int expected = armed;
        if (!states[slot].compare_exchange_strong(expected, free_slot)) {
            // A signal is removing the file: its handler on another thread finishes with the slot first.
            while (states[slot].load() == removing) {
                ::sched_yield();
            }
            states[slot].store(free_slot);
        }
    }
    const std::lock_guard lock(installing);
    if (--living == 0) {
        uninstall();
    }
}

} // namespace yammo
