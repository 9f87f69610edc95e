#pragma once

#include <memory>
#include <string>

#include "platform/signal_handlers.h"

namespace yammo {

// While it lives, any signal that would end the process removes the file at `path` before the
// process ends as the signal would end it: an unfinished file never outlives an interrupted run.
class remove_on_interrupt {
  public:
    explicit remove_on_interrupt(const std::string& path);
    ~remove_on_interrupt();
    remove_on_interrupt(const remove_on_interrupt&) = delete;
    remove_on_interrupt& operator=(const remove_on_interrupt&) = delete;

  private:
    std::unique_ptr<signal_handlers> handlers;
};

} // namespace yammo
