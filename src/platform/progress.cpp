/*
 * Draws progress over itself on a stream, or logs whole lines where a counter is not live. `shown`
 * records the figure on screen, -1 for none, and decides both how the next one is drawn and
 * whether erase() writes at all. Other text must therefore wait for erase(), or the backspaces
 * would eat into it.
 */
#include "platform/progress.h"

#include <cstdio>
#include <ostream>

#include <unistd.h>

namespace yammo {

live_counter::live_counter(std::ostream& out, bool live, std::chrono::milliseconds delay, bool logged,
                           bool after_text)
    : out(out), live(live), logged(logged), after_text(after_text), started(std::chrono::steady_clock::now()),
      last_shown(started), delay(delay) {}

live_counter::~live_counter() {
    erase();
}

void live_counter::update(double fraction) {
    if (!live) {
        // Truncated, so 0.47 gives 4 and logs "40 %"; a jump there from 0.1 logs that one line,
        // not 20 and 30.
        const int tenths = fraction >= 1 ? 10 : fraction <= 0 ? 0 : static_cast<int>(fraction * 10);
        if (logged && !logged_step.empty() && tenths > logged_tenths) {
            out << (after_text && logged_tenths == 0 ? "\n" : "") << "yammo: " << logged_step << ": "
                << tenths * 10 << " %\n"
                << std::flush;
            logged_tenths = tenths;
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Once a figure is up, updates within 100 ms of the last are dropped, even a final 100 %.
    if (now - started < delay || (shown >= 0 && now - last_shown < std::chrono::milliseconds(100))) {
        return;
    }
    const int percent = fraction <= 0 ? 0 : fraction >= 1 ? 100 : static_cast<int>(fraction * 100);
    if (percent == shown) {
        return;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", percent);
    // Four backspaces match the fixed width of "%3d%%", which the clamp to 0..100 guarantees.
    out << (shown >= 0 ? "\b\b\b\b" : "") << text << std::flush;
    shown = percent;
    last_shown = now;
}

void live_counter::erase() {
    if (shown >= 0) {
        out << "\b\b\b\b    \b\b\b\b" << std::flush;
        shown = -1;
    }
}

void live_counter::log_as(std::string_view step) {
    logged_step = step;
    logged_tenths = 0;
}

void live_counter::restart() {
    erase();
    logged_step.clear();
    started = std::chrono::steady_clock::now();
    last_shown = started;
}

void streamed_counter::show(double seconds) {
    const long whole = static_cast<long>(seconds);
    if (!live || whole == shown) {
        return;
    }
    char text[40];
    // 3723 seconds gives 1, 62 % 60 = 2 and 3: "1:02:03".
    std::snprintf(text, sizeof text, "\rstreamed %ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    out << text << std::flush;
    shown = whole;
}

void streamed_counter::erase() {
    if (shown >= 0) {
        out << "\r                          \r" << std::flush;
        shown = -1;
    }
}

bool watched_at_a_terminal() {
    return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

} // namespace yammo
