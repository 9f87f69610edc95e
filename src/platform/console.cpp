#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <istream>
#include <ostream>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/signal_handlers.h"

namespace yammo {

namespace {

// What a signal handler needs to put the terminal back the way the user had it.
volatile std::sig_atomic_t raw_fd = -1;
termios saved_mode{};

extern "C" void restore_and_reraise(int sig) {
    if (raw_fd >= 0) {
        tcsetattr(raw_fd, TCSANOW, &saved_mode);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

class terminal {
  public:
    terminal() : fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~terminal() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;
    bool open() const { return fd >= 0; }

    // One byte in non-canonical, no-echo mode; the previous mode is restored on every way out.
    // The prompt appears only once the mode is set, so a key typed at once is not echoed.
    std::optional<char> raw_key(std::ostream& out, std::string_view prompt) {
        termios mode{};
        if (tcgetattr(fd, &mode) != 0) {
            out << prompt << std::flush;
            return next_byte();
        }
        saved_mode = mode;
        raw_fd = fd;
        std::optional<signal_handlers> handlers(
            std::in_place, std::vector<int>{SIGINT, SIGTERM, SIGHUP, SIGQUIT}, restore_and_reraise);
        mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &mode);
        out << prompt << std::flush;
        std::optional<char> key = next_byte();
        tcsetattr(fd, TCSANOW, &saved_mode);
        raw_fd = -1;
        handlers.reset();
        return key;
    }

  private:
    std::optional<char> next_byte() {
        char c = 0;
        for (;;) {
            const ssize_t got = ::read(fd, &c, 1);
            if (got == 1) {
                return c;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
    }

    int fd;
};

} // namespace

std::optional<char> read_key(std::istream& in, std::ostream& out, std::string_view prompt) {
    terminal tty;
    if (tty.open()) {
        return tty.raw_key(out, prompt);
    }
    out << prompt << std::flush;
    char c = 0;
    if (in >> c) {
        return c;
    }
    return std::nullopt;
}

void wait_for_key(std::ostream& out) {
    terminal tty;
    if (!tty.open()) {
        return;
    }
    tty.raw_key(out, "Press any key to continue . . . ");
    out << '\n' << std::flush;
}

} // namespace yammo
