#include "platform/interrupt_cleanup.h"

#include <csignal>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace yammo {

namespace {

// Fixed storage, because a signal handler may not allocate.
char pending_path[4096];
volatile std::sig_atomic_t armed = 0;
struct sigaction before[NSIG];

extern "C" void remove_and_end(int sig, siginfo_t* info, void*) {
    if (armed != 0) {
        ::unlink(pending_path);
        armed = 0;
    }
    ::sigaction(sig, &before[sig], nullptr);
    // A fault comes back when the faulting instruction runs again, now to whoever handled it before
    // (the default, or a sanitizer with its report); a signal that was sent is sent again.
    if (info == nullptr || info->si_code <= 0) {
        ::raise(sig);
    }
}

// Every signal whose default action ends the process.
std::vector<int> ending_signals() {
    std::vector<int> signals{SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,  SIGBUS,  SIGFPE,
                             SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,  SIGXCPU, SIGXFSZ,
                             SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGSTKFLT};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        signals.push_back(sig);
    }
    return signals;
}

} // namespace

remove_on_interrupt::remove_on_interrupt(const std::string& path) {
    if (path.size() >= sizeof pending_path) {
        return; // too long to keep; such a path fails to open anyway
    }
    std::memcpy(pending_path, path.c_str(), path.size() + 1);
    handlers = std::make_unique<signal_handlers>(ending_signals(), remove_and_end);
    for (const int sig : ending_signals()) {
        handlers->previous(sig, before[sig]);
    }
    armed = 1;
}

remove_on_interrupt::~remove_on_interrupt() {
    armed = 0;
    handlers.reset();
}

} // namespace yammo
