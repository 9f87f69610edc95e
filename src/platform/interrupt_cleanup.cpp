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
// A slot goes free -> filling -> making -> armed -> free in its owner's hands. A signal takes an armed one
// (or one whose owner it interrupted) through removing to removed; one that another thread is making is
// taken, and its owner removes what it made. The owner frees the slot from there.
enum slot_state : int { free_slot, filling, making, armed, taken, removing, removed };
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::size_t longest_path = 4096;
std::atomic<int> states[remove_on_interrupt::most_armed];
std::atomic<pid_t> owners[remove_on_interrupt::most_armed];
char paths[remove_on_interrupt::most_armed][longest_path];
// Set by the first handler: from then on no thread makes a new file, since the process ends soon.
std::atomic<bool> ending{false};

// Each handler there before ours, written before ours is installed for that signal, so that the
// handler only ever reads one that is complete.
struct sigaction before[NSIG];
bool taken_over[NSIG]; // whether ours replaced it; only under `installing`
std::mutex installing; // never touched by the handler
int living = 0;        // guards alive; under `installing`

void remove_file_of(std::atomic<int>& state, int seen, std::size_t slot, bool& look_again) {
    if (state.compare_exchange_strong(seen, removing)) {
        ::unlink(paths[slot]);
        state.store(removed);
    } else {
        look_again = true; // its owner moved it on meanwhile
    }
}

extern "C" void remove_and_end(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    ending.store(true);
    const pid_t me = ::gettid();
    // Until every armed file is gone: a thread still making one is waited for, unless it is this one,
    // which stands still where the signal found it.
    for (bool look_again = true; look_again;) {
        look_again = false;
        for (std::size_t slot = 0; slot < std::size(states); ++slot) {
            std::atomic<int>& state = states[slot];
            const int seen = state.load();
            if (seen == armed || ((seen == making || seen == taken) && owners[slot] == me)) {
                remove_file_of(state, seen, slot, look_again);
            } else if (seen == making || seen == taken || seen == removing) {
                int expected = making;
                state.compare_exchange_strong(expected, taken);
                look_again = true;
            }
        }
        if (look_again) {
            ::sched_yield();
        }
    }
    const struct sigaction& previous = before[sig];
    ::sigaction(sig, &previous, nullptr);
    // A fault comes back when the faulting instruction runs again, now to whoever handled it before
    // (the default, or a sanitizer with its report); a signal that was sent is sent again, once: it
    // stays blocked until this handler returns, and then meets the handler there before.
    if (info == nullptr || info->si_code <= 0) {
        ::raise(sig);
    }
    // A handler of the program's own may let the process live on, and make files again.
    if ((previous.sa_flags & SA_SIGINFO) != 0 ||
        (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)) {
        ending.store(false);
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
            taken_over[sig] = true;
            return;
        }
        // A run under nohup, or in a background job, keeps ignoring what it ignores.
        if (now.sa_handler == SIG_IGN) {
            return;
        }
        before[sig] = now;
        taken_over[sig] = ::sigaction(sig, &ours, nullptr) == 0;
    });
}

void uninstall() {
    for_each_ending_signal([](int sig) {
        struct sigaction now {};
        // Where someone has put a handler of their own over ours since, theirs stays: they put ours back
        // when they are done.
        if (taken_over[sig] && ::sigaction(sig, nullptr, &now) == 0 && is_ours(now)) {
            ::sigaction(sig, &before[sig], nullptr);
        }
        taken_over[sig] = false;
    });
}

} // namespace

remove_on_interrupt::remove_on_interrupt(const std::string& path) {
    arm(path);
    mark_made();
}

remove_on_interrupt::remove_on_interrupt(const std::string& path, const std::function<bool()>& make) {
    arm(path);
    was_made = make();
    const int made_errno = errno;
    mark_made();
    errno = made_errno;
}

void remove_on_interrupt::arm(const std::string& path) {
    {
        const std::lock_guard lock(installing);
        if (living++ == 0) {
            install();
        }
    }
    if (path.size() >= longest_path) {
        return; // too long to keep; such a path fails to open anyway
    }
    const pid_t me = ::gettid();
    for (;;) {
        bool stopped = false;
        for (int i = 0; i < most_armed && !stopped; ++i) {
            int expected = free_slot;
            if (!states[i].compare_exchange_strong(expected, filling)) {
                continue;
            }
            std::memcpy(paths[i], path.c_str(), path.size() + 1);
            owners[i] = me;
            states[i].store(making);
            // Either a handler sees this slot, or this sees that a handler has begun.
            if (!ending.load()) {
                slot = i;
                return;
            }
            states[i].store(free_slot);
            stopped = true;
        }
        if (!stopped) {
            return; // every slot is taken
        }
        while (ending.load()) {
            ::sched_yield(); // until the process ends, or a handler of the program's own lets it live
        }
    }
}

void remove_on_interrupt::mark_made() {
    if (slot < 0) {
        return;
    }
    int expected = making;
    if (!states[slot].compare_exchange_strong(expected, armed)) {
        // A signal came while the file was made, and waits for it to be gone.
        if (was_made) {
            ::unlink(paths[slot]);
        }
        states[slot].store(removed);
    }
}

remove_on_interrupt::~remove_on_interrupt() {
    if (slot >= 0) {
        for (;;) {
            int seen = states[slot].load();
            if (seen == removing) {
                ::sched_yield(); // a handler on another thread finishes with it first
            } else if (states[slot].compare_exchange_strong(seen, free_slot)) {
                break;
            }
        }
    }
    const std::lock_guard lock(installing);
    if (--living == 0) {
        uninstall();
    }
}

} // namespace yammo
