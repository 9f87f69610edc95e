/*
 * Swaps in a handler for a set of signals and puts the former ones back on destruction. Both
 * constructors fill in a sigaction for install(), whose record in replaced drives previous() and
 * the destructor.
 */
#include "platform/signal_handlers.h"

namespace yammo {

signal_handlers::signal_handlers(const std::vector<int>& signals, void (*handler)(int)) {
    struct sigaction now {};
    now.sa_handler = handler;
    install(signals, now);
}

signal_handlers::signal_handlers(const std::vector<int>& signals, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction now {};
    now.sa_sigaction = handler;
    now.sa_flags = SA_SIGINFO;
    install(signals, now);
}

void signal_handlers::install(const std::vector<int>& signals, const struct sigaction& now) {
    for (const int sig : signals) {
        saved before{sig, {}};
        // With a null new action, sigaction only reads the current one. A signal that is skipped
        // here is not recorded, so the destructor leaves it alone.
        if (::sigaction(sig, nullptr, &before.action) != 0 || before.action.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction mine = now;
        sigemptyset(&mine.sa_mask);
        if (::sigaction(sig, &mine, nullptr) == 0) {
            replaced.push_back(before);
        }
    }
}

// Leaves action untouched when sig was not replaced.
void signal_handlers::previous(int sig, struct sigaction& action) const {
    for (const saved& s : replaced) {
        if (s.signal == sig) {
            action = s.action;
        }
    }
}

signal_handlers::~signal_handlers() {
    for (const saved& s : replaced) {
        ::sigaction(s.signal, &s.action, nullptr);
    }
}

} // namespace yammo
