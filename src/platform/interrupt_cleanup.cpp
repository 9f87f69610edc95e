#include "platform/interrupt_cleanup.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace yammo {

namespace {

// Fixed storage, because a signal handler may not allocate.
char pending_path[4096];
volatile std::sig_atomic_t armed = 0;

extern "C" void remove_and_reraise(int sig) {
    if (armed != 0) {
        ::unlink(pending_path);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

remove_on_interrupt::remove_on_interrupt(const std::string& path) {
    if (path.size() >= sizeof pending_path) {
        return; // too long to keep; such a path fails to open anyway
    }
    std::memcpy(pending_path, path.c_str(), path.size() + 1);
    armed = 1;
    handlers = std::make_unique<signal_handlers>(std::initializer_list<int>{SIGINT, SIGTERM, SIGHUP},
                                                 remove_and_reraise);
}

remove_on_interrupt::~remove_on_interrupt() {
    handlers.reset();
    armed = 0;
}

} // namespace yammo
