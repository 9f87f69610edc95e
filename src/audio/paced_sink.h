#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "audio/pair_sink.h"

namespace yammo {

// How far ahead of the clock a paced output is written: enough that a reader never waits, little
// enough that a live listener hears what is made within two seconds.
constexpr double paced_lead_seconds = 1.0;

// Hands the pairs on at the pace they play, a tenth of a second at a time, keeping what has been handed
// on no more than `lead` seconds ahead of the clock, which starts at the first pair. While it waits it
// looks at `stop` and, once that says so, drops the rest.
class paced_sink : public pair_sink {
  public:
    paced_sink(pair_sink& next, std::function<bool()> stop, double lead = paced_lead_seconds);
    void take(const value* left, const value* right, std::size_t n) override;

  private:
    bool wait_for(std::int64_t pairs_after);

    pair_sink& next;
    std::function<bool()> stop;
    double lead;
    bool started = false;
    std::chrono::steady_clock::time_point start;
    std::int64_t handed_on = 0;
};

} // namespace yammo
