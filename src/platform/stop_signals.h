#pragma once

#include <memory>

#include "platform/signal_handlers.h"

namespace yammo {

// While it lives, a write to a pipe whose reader has gone fails (EPIPE) rather than ending the process by
// SIGPIPE: what is written there is lost, and the run goes on to finish the rest.
class closed_pipe_fails_writes {
  public:
    closed_pipe_fails_writes();
    ~closed_pipe_fails_writes();
    closed_pipe_fails_writes(const closed_pipe_fails_writes&) = delete;
    closed_pipe_fails_writes& operator=(const closed_pipe_fails_writes&) = delete;

  private:
    std::unique_ptr<signal_handlers> ignored;
};

// While it lives, SIGINT and SIGTERM ask the run to stop rather than end the process, and a closed pipe
// is a failed write (EPIPE) rather than SIGPIPE: an output with no end of its own ends cleanly there.
//
//     stop_on_signals stop;
//     while (!stop_requested()) { write the next piece; }
class stop_on_signals {
  public:
    stop_on_signals();
    ~stop_on_signals();
    stop_on_signals(const stop_on_signals&) = delete;
    stop_on_signals& operator=(const stop_on_signals&) = delete;

  private:
    std::unique_ptr<signal_handlers> asked;
    closed_pipe_fails_writes pipe;
};

// Whether SIGINT or SIGTERM came since the stop_on_signals was made.
bool stop_requested();

} // namespace yammo
