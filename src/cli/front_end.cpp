#include "cli/front_end.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <poll.h>
#include <unistd.h>

#include "error.h"
#include "platform/line_tracker.h"

namespace yammo {

namespace {

line_tracker* watch = nullptr; // made once and kept to the very end, when standard output is flushed

} // namespace

void watch_standard_output() {
    if (watch == nullptr) {
        watch = new line_tracker(std::cout.rdbuf());
        std::cout.rdbuf(watch);
    }
}

void report_failure(const std::exception& e) {
    std::cout << std::flush;
    if (watch != nullptr && watch->mid_line()) {
        std::cout << '\n' << std::flush;
    }
    std::cerr << "yammo: " << failure_text(e) << '\n';
}

bool standard_output_written() {
    std::cout.flush();
    if (std::cout) {
        return true;
    }
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0) {
        // A pipe whose reader took what it wanted and left: the files are all written.
        std::cerr << "yammo: warning: standard output: its reader has gone; the rest of the transcript was "
                     "dropped\n";
        return true;
    }
    // The stream keeps no reason of its own; the last failed write's is the likely one.
    const int error = errno;
    const bool known = error == ENOSPC || error == EIO || error == EFBIG || error == EDQUOT || error == EPIPE;
    std::cerr << "yammo: standard output: cannot write"
              << (known ? std::string(": ") + std::strerror(error) : "") << '\n';
    return false;
}

int reporting_failure(const std::function<void()>& job) {
    try {
        job();
        return 0;
    } catch (const std::exception& e) {
        report_failure(e);
        return 1;
    }
}

} // namespace yammo
