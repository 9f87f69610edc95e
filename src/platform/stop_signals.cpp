/*
 * Turns SIGINT and SIGTERM into a flag that a loop polls through stop_requested(), and SIGPIPE
 * into a failed write, each while an object holding a signal_handlers lives.
 */
#include "platform/stop_signals.h"

#include <csignal>

namespace yammo {

namespace {

// A volatile sig_atomic_t is a type that a handler may set while the interrupted code reads it.
volatile std::sig_atomic_t stop_asked = 0;

extern "C" void ask_to_stop(int) {
    stop_asked = 1;
}

} // namespace

closed_pipe_fails_writes::closed_pipe_fails_writes()
    : ignored(std::make_unique<signal_handlers>(std::vector<int>{SIGPIPE}, SIG_IGN)) {}

closed_pipe_fails_writes::~closed_pipe_fails_writes() = default;

stop_on_signals::stop_on_signals()
    : asked(std::make_unique<signal_handlers>(std::vector<int>{SIGINT, SIGTERM}, ask_to_stop)) {
    stop_asked = 0;
}

stop_on_signals::~stop_on_signals() = default;

bool stop_requested() {
    return stop_asked != 0;
}

} // namespace yammo
