#pragma once

#include <csignal>
#include <vector>

namespace yammo {

// While it lives, `handler` handles each of the signals that the parent has not set to be ignored
// (a run under nohup, or in a background job, keeps ignoring them); the handlers there before come
// back when it ends.
class signal_handlers {
  public:
    signal_handlers(const std::vector<int>& signals, void (*handler)(int));
    // A handler that is told how the signal came: sent, or raised by a fault.
    signal_handlers(const std::vector<int>& signals, void (*handler)(int, siginfo_t*, void*));
    ~signal_handlers();
    signal_handlers(const signal_handlers&) = delete;
    signal_handlers& operator=(const signal_handlers&) = delete;

    // What handled `sig` before, into `action`, when this replaced it.
    void previous(int sig, struct sigaction& action) const;

  private:
    void install(const std::vector<int>& signals, const struct sigaction& now);

    struct saved {
        int signal;
        struct sigaction action;
    };
    std::vector<saved> replaced;
};

} // namespace yammo
