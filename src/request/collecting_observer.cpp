/*
 * Stores what a run reports instead of showing it. The counters handed to the run are thin
 * adapters that pass each update back to the observer as a named figure, so fractions and streamed
 * seconds end up in one list, in order of arrival. One mutex guards the warnings and the figures.
 */
#include "request/collecting_observer.h"

namespace yammo {

namespace {

// Holds a reference to its observer, which must outlive it, but its own copy of the step's name,
// as the view it was given may not last as long as the counter.
class collected_step final : public step_counter {
  public:
    collected_step(collecting_observer& to, std::string_view step) : to(to), step(step) {}
    void update(double fraction) override { to.record(step, fraction); }
    void erase() override {}
    void restart() override {}

  private:
    collecting_observer& to;
    std::string step;
};

// Files its seconds under the fixed name "streamed", which tells them from fractions.
class collected_time final : public time_counter {
  public:
    explicit collected_time(collecting_observer& to) : to(to) {}
    void show(double seconds) override { to.record("streamed", seconds); }
    void erase() override {}

  private:
    collecting_observer& to;
};

} // namespace

void collecting_observer::warn(const std::string& warning) {
    const std::lock_guard<std::mutex> held(lock);
    said.push_back(warning);
}

// Every figure is kept, whether a terminal would show it or not: a test or a page wants them all.
std::unique_ptr<step_counter> collecting_observer::progress(std::string_view step, bool) {
    return std::make_unique<collected_step>(*this, step);
}

std::unique_ptr<time_counter> collecting_observer::streamed(bool) {
    return std::make_unique<collected_time>(*this);
}

void collecting_observer::record(std::string_view step, double value) {
    const std::lock_guard<std::mutex> held(lock);
    figures.push_back({std::string(step), value});
}

std::vector<std::string> collecting_observer::transcript_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(text.str());
    // A transcript ending in a newline gives no empty line after it.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> collecting_observer::warnings() const {
    // The copy is made under the lock, so the caller can go through it while other threads add
    // warnings.
    const std::lock_guard<std::mutex> held(lock);
    return said;
}

std::vector<collecting_observer::figure> collecting_observer::progress_figures() const {
    const std::lock_guard<std::mutex> held(lock);
    return figures;
}

} // namespace yammo
