#include "cli/terminal_observer.h"

#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace yammo {

namespace {

// Whether standard output and standard error are one file: `2>&1` into a log or a pipe.
bool outputs_are_one_file() {
    struct stat out {};
    struct stat err {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

} // namespace

void terminal_observer::warn(const std::string& warning) {
    std::cerr << warning_prefix << warning << '\n';
}

std::unique_ptr<step_counter> terminal_observer::progress(std::string_view, bool live) {
    // A transcript on standard error, or on an output that is the same file, shares its lines with the
    // counter's.
    const bool after_text =
        text.rdbuf() == std::cerr.rdbuf() || (text.rdbuf() == std::cout.rdbuf() && outputs_are_one_file());
    return std::make_unique<live_counter>(std::cerr, live, std::chrono::milliseconds(800), log_long_steps,
                                          after_text);
}

std::unique_ptr<time_counter> terminal_observer::streamed(bool live) {
    return std::make_unique<streamed_counter>(std::cerr, live);
}

} // namespace yammo
