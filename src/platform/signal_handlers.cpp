#include "platform/signal_handlers.h"

namespace yammo {

signal_handlers::signal_handlers(std::initializer_list<int> signals, void (*handler)(int)) {
    for (const int sig : signals) {
        saved before{sig, {}};
        if (::sigaction(sig, nullptr, &before.action) != 0 || before.action.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction now {};
        now.sa_handler = handler;
        sigemptyset(&now.sa_mask);
        if (::sigaction(sig, &now, nullptr) == 0) {
            replaced.push_back(before);
        }
    }
}

signal_handlers::~signal_handlers() {
    for (const saved& s : replaced) {
        ::sigaction(s.signal, &s.action, nullptr);
    }
}

} // namespace yammo
