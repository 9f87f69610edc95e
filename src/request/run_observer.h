#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/progress.h"

namespace yammo {

// How a warning reads on standard error, and in the lines an analysis keeps of its warnings.
inline constexpr std::string_view warning_prefix = "yammo: warning: ";

// Where a step that knows nothing of observers sends its warnings, one at a time.
using warn_fn = std::function<void(const std::string&)>;

// Whoever watches a run: the terminal, a test, a page. The run tells it everything it has to say, and
// writes to no stream of its own.
//
//     observer.transcript() << "done.\n";                           // the progress text and summaries
//     observer.warn(name + ": only 3 pauses found");                 // one warning, without "yammo: warning:
//     " const auto counter = observer.progress("reading", live);      // a long step's fractions
class run_observer {
  public:
    virtual ~run_observer() = default;

    // Where the phases write the transcript, as they always have.
    virtual std::ostream& transcript() = 0;

    // One warning; the run goes on.
    virtual void warn(const std::string& text) = 0;

    // The counter of the long step `step`, from 0 to 1; a terminal shows it only when `live`.
    virtual std::unique_ptr<step_counter> progress(std::string_view step, bool live) = 0;

    // The time an endless output has streamed; a terminal shows it only when `live`.
    virtual std::unique_ptr<time_counter> streamed(bool live) = 0;

    warn_fn as_warn_fn() {
        return [this](const std::string& text) { warn(text); };
    }
};

} // namespace yammo
