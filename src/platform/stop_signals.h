#pragma once

#include <memory>

#include "platform/signal_handlers.h"

namespace yammo {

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
    std::unique_ptr<signal_handlers> pipe;
};

// Whether SIGINT or SIGTERM came since the stop_on_signals was made.
bool stop_requested();

} // namespace yammo
