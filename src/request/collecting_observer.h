#pragma once

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "request/run_observer.h"

namespace yammo {

// A run's events kept as data, for whoever wants them after it (or between its steps) rather than on a
// terminal: the transcript's lines, the warnings and every figure of progress, in their order.
class collecting_observer final : public run_observer {
  public:
    struct figure {
        std::string step;
        double value; // a fraction of the step, or for "streamed" its seconds
    };

    std::ostream& transcript() override { return text; }
    void warn(const std::string& warning) override;
    std::unique_ptr<step_counter> progress(std::string_view step, bool live) override;
    std::unique_ptr<time_counter> streamed(bool live) override;

    // The transcript so far, line by line; a line still being written comes last.
    std::vector<std::string> transcript_lines() const;
    std::vector<std::string> warnings() const;
    std::vector<figure> progress_figures() const;

    // Kept as they come, from whichever thread tells them.
    void record(std::string_view step, double value);

  private:
    std::ostringstream text;
    mutable std::mutex lock;
    std::vector<std::string> said;
    std::vector<figure> figures;
};

} // namespace yammo
