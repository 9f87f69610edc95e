/*
 * Drives the program through a pseudo-terminal to check what a pipe cannot show: keys taken
 * without Enter, echo, Ctrl-C and the terminal mode left behind. A pty_session starts the program
 * on the slave side while the test types and reads on the master side. The tests alternate
 * wait_for and type, so that a key is sent only once its question is on the screen, and read the
 * mode after exit_status has seen the program end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// The program on a pseudo-terminal, as a person at a keyboard would run it.
class pty_session {
  public:
    explicit pty_session(const std::string& dir, const std::vector<std::string>& args = {}) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        // Copied before the fork, as ptsname may reuse its buffer; slave_mode needs the name again
        // later.
        slave_name = ptsname(master);
        pid = fork();
        if (pid == 0) {
            // Only the leader of a session without a controlling terminal can gain one by opening
            // it, so this must come before the open. Without it, a typed Ctrl-C would not reach
            // the program as a signal.
            setsid();
            const int slave = open(slave_name.c_str(), O_RDWR); // becomes the controlling terminal
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            close(master);
            exec_yammo(dir, args);
        }
    }
    ~pty_session() {
        // The check matters: exit_status sets pid to -1 once the child is reaped, and kill with -1
        // would signal every process the user may signal.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
    }
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;

    void type(const std::string& keys) {
        ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    // Reads until `text` has appeared; false after a few seconds without it.
    bool wait_for(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The search starts after the previous match, so a question that is asked twice has to
        // appear twice, and texts must be awaited in the order they are printed.
        while (screen.find(text, seen) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !read_some(200)) {
                return screen.find(text, seen) != std::string::npos;
            }
        }
        seen = screen.find(text, seen) + text.size();
        return true;
    }

    // Nothing more arrives for a while.
    bool quiet_for(int ms) {
        // Output not yet read counts as new, so wait for the last expected text before calling
        // this.
        const auto before = screen.size();
        read_some(ms);
        return screen.size() == before;
    }

    int exit_status() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // A normal exit gives 0 to 255, so -1 can only mean an end by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    termios slave_mode() const {
        // The master is still open, which keeps the terminal and its mode alive after the program
        // has gone. O_NOCTTY keeps it from becoming the test's own controlling terminal.
        const int fd = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        termios mode{};
        tcgetattr(fd, &mode);
        close(fd);
        return mode;
    }

    std::string screen;

  private:
    // False means that the terminal was closed or the read failed; both data and a timeout give
    // true.
    bool read_some(int ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) {
            return true; // timed out: the caller decides
        }
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
            return false;
        }
        screen.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int master = -1;
    std::string slave_name;
    pid_t pid = -1;
    std::size_t seen = 0;
};

TEST(ConsoleOnATerminal, KeyIsTakenWithoutEnterAndTheFinalWaitTakesOneKey) {
    scratch_dir dir;
    write_wav(dir.file("talk.wav"), tone_recording());
    pty_session run(dir.path());
    ASSERT_TRUE(run.wait_for("(omit ending '.wav'):"));
    run.type("talk\n");
    ASSERT_TRUE(run.wait_for("seconds:"));
    run.type("30\n");
    ASSERT_TRUE(run.wait_for("(Y/N)?"));
    run.type("q");
    // The terminal turns each newline the program prints into "\r\n".
    ASSERT_TRUE(run.wait_for("q\r\nUse pauses between words and sentences (Y/N)?")) << run.screen;
    run.type("y"); // no Enter
    ASSERT_TRUE(run.wait_for("y\r\nFile in:talk.wav")) << run.screen;
    ASSERT_TRUE(run.wait_for("Saving .wav file...done.\r\nPress any key to continue . . . ")) << run.screen;
    EXPECT_TRUE(run.quiet_for(300)) << "the final wait must wait";
    run.type("k");
    EXPECT_EQ(run.exit_status(), 0);
    // The program prints the key itself, so an echo by the terminal would show it twice.
    EXPECT_EQ(run.screen.find("yy"), std::string::npos) << "the key must not be echoed: " << run.screen;
    const termios mode = run.slave_mode();
    EXPECT_TRUE((mode.c_lflag & ICANON) && (mode.c_lflag & ECHO)) << "the terminal mode must be restored";
}

TEST(ConsoleOnATerminal, CtrlCAtTheKeyQuestionRestoresTheTerminal) {
    scratch_dir dir;
    write_wav(dir.file("talk.wav"), tone_recording());
    pty_session run(dir.path());
    ASSERT_TRUE(run.wait_for("(omit ending '.wav'):"));
    run.type("talk 30\n");
    ASSERT_TRUE(run.wait_for("(Y/N)?"));
    // The byte that Ctrl-C sends; the terminal turns it into an interrupt.
    run.type("\x03");
    EXPECT_EQ(run.exit_status(), -1) << "ended by the interrupt";
    const termios mode = run.slave_mode();
    EXPECT_TRUE((mode.c_lflag & ICANON) && (mode.c_lflag & ECHO));
}

TEST(ConsoleOnATerminal, AudioIsNeverWrittenIntoTheTerminal) {
    scratch_dir dir;
    write_wav(dir.file("talk.wav"), tone_recording());
    pty_session run(dir.path(), {"-s", "1", "-o", "-", "talk.wav"});
    ASSERT_TRUE(run.wait_for("yammo: standard output is a terminal, and audio written there is noise on "
                             "the screen: redirect it to a file (> out.wav) or a pipe (| play -t wav -)"))
        << run.screen;
    EXPECT_EQ(run.exit_status(), 1);
    // A WAV file begins with these four letters.
    EXPECT_EQ(run.screen.find("RIFF"), std::string::npos);
}

} // namespace
