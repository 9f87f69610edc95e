#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace yammo {

// How far a long step has got, from 0 to 1.
using progress_fn = std::function<void(double)>;

// A long step's progress as it is told to whoever watches the run: fractions from 0 to 1, erased
// before the step's text goes on, restarted for the next step of the same counter.
class step_counter {
  public:
    virtual ~step_counter() = default;
    virtual void update(double fraction) = 0;
    virtual void erase() = 0;
    virtual void restart() = 0;
    // The step now under way is `step`, long enough to be told in a log too, where no live figure is
    // shown: until the next restart.
    virtual void log_as(std::string_view /*step*/) {}
    progress_fn as_function() {
        return [this](double f) { update(f); };
    }
};

// The time an endless output has streamed, as it is told to whoever watches the run.
class time_counter {
  public:
    virtual ~time_counter() = default;
    virtual void show(double seconds) = 0;
    virtual void erase() = 0;
};

// A live percentage behind a step's progress text, for a person at a terminal: it appears only once
// the step has taken a while, and is erased before the step prints its "done.". Where it is not live
// but `logged`, a step told by log_as gets a line of its own at each tenth it passes instead,
// "yammo: recognising words: 40 %", for a log or a script to see the run is alive; `after_text` when the
// stream holds the transcript too, whose step text the first line then ends.
class live_counter final : public step_counter {
  public:
    // Shows nothing unless `live` (or `logged`); waits `delay` before the first figure.
    live_counter(std::ostream& out, bool live,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(800), bool logged = false,
                 bool after_text = false);
    ~live_counter() override;
    live_counter(const live_counter&) = delete;
    live_counter& operator=(const live_counter&) = delete;

    void update(double fraction) override;
    void erase() override;
    // Erased, and waiting `delay` again from now: the counter of the next step.
    void restart() override;
    void log_as(std::string_view step) override;

  private:
    std::ostream& out;
    bool live;
    bool logged;
    bool after_text;
    std::string logged_step; // empty: none under way
    int logged_tenths = 0;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point last_shown;
    std::chrono::milliseconds delay;
    int shown = -1;
};

// The time an endless output has streamed, "streamed 1:02:03", for a person at a terminal: kept on a
// line of its own and erased before any other text comes there.
class streamed_counter final : public time_counter {
  public:
    streamed_counter(std::ostream& out, bool live) : out(out), live(live) {}
    ~streamed_counter() override { erase(); }
    streamed_counter(const streamed_counter&) = delete;
    streamed_counter& operator=(const streamed_counter&) = delete;

    void show(double seconds) override;
    void erase() override;

  private:
    std::ostream& out;
    bool live;
    long shown = -1; // the whole seconds on the line; -1: nothing there
};

// Whether a person watches the run: standard output and standard error both on a terminal. The
// counters go to standard error, behind the progress text on standard output, so that what standard
// output holds never depends on how long a step took.
bool watched_at_a_terminal();

} // namespace yammo
