#pragma once

#include <iosfwd>

#include "request/run_observer.h"

namespace yammo {

// The run as a person at a terminal (or a script reading its streams) sees it: the transcript on the
// stream the front end chose, each warning as "yammo: warning: ..." on standard error, and the live
// counters on standard error behind the progress text; or, where they are not live and `log_long_steps`,
// a line every tenth of a step that takes minutes.
class terminal_observer final : public run_observer {
  public:
    explicit terminal_observer(std::ostream& transcript, bool log_long_steps = false)
        : text(transcript), log_long_steps(log_long_steps) {}

    std::ostream& transcript() override { return text; }
    void warn(const std::string& text) override;
    std::unique_ptr<step_counter> progress(std::string_view step, bool live) override;
    std::unique_ptr<time_counter> streamed(bool live) override;

  private:
    std::ostream& text;
    bool log_long_steps;
};

} // namespace yammo
