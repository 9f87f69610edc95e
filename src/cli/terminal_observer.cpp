#include "cli/terminal_observer.h"

#include <iostream>

namespace yammo {

void terminal_observer::warn(const std::string& warning) {
    std::cerr << warning_prefix << warning << '\n';
}

std::unique_ptr<step_counter> terminal_observer::progress(std::string_view, bool live) {
    // A transcript on standard error shares its lines with the counter's.
    const bool after_text = text.rdbuf() == std::cerr.rdbuf();
    return std::make_unique<live_counter>(std::cerr, live, std::chrono::milliseconds(800), log_long_steps,
                                          after_text);
}

std::unique_ptr<time_counter> terminal_observer::streamed(bool live) {
    return std::make_unique<streamed_counter>(std::cerr, live);
}

} // namespace yammo
