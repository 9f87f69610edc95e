#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace yammo {

// While it lives, `handler` handles each of the signals that the parent has not set to be ignored
// (a run under nohup, or in a background job, keeps ignoring them); the handlers there before come
// back when it ends.
class signal_handlers {
  public:
    signal_handlers(std::initializer_list<int> signals, void (*handler)(int));
    ~signal_handlers();
    signal_handlers(const signal_handlers&) = delete;
    signal_handlers& operator=(const signal_handlers&) = delete;

  private:
    struct saved {
        int signal;
        struct sigaction action;
    };
    std::vector<saved> replaced;
};

} // namespace yammo
