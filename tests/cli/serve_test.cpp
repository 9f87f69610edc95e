/*
 * Runs the real program as a child and talks to it over HTTP, once ending it with SIGINT and once
 * with SIGTERM. The child's standard output goes into a pipe, from which read_until takes the
 * address line; the port and token in that line make the request. After the signal the same pipe
 * must bring the closing message, the exit status must be 0 and the address must no longer answer.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <csignal>
#include <regex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// What the child prints on standard output until `pattern` turns up in it, or ten seconds pass.
std::string read_until(int fd, const std::regex& pattern) {
    // Each round waits up to 100 ms or reads what has come, so 100 rounds wait ten seconds at
    // most. On a timeout the text so far is returned, and the caller's own search of it fails.
    std::string text;
    for (int waited = 0; waited < 100 && !std::regex_search(text, pattern); ++waited) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // 0 is the end of the pipe: no process holds its write end any more, so waiting longer
            // brings nothing.
            if (n <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return text;
}

TEST(Serve, PrintsItsAddressAnswersThereAndStopsCleanlyOnSigintOrSigterm) {
    for (const int sig : {SIGINT, SIGTERM}) {
        scratch_dir dir;
        write_wav(dir.file("tones.wav"), tone_recording());
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO); // the analysis' warnings
            std::signal(SIGINT, SIG_DFL); // as at a terminal, whatever the test was started from
            exec_yammo(dir.path().string(), {"serve", "-t", "1500", "-s", "3", "tones.wav"});
        }
        ::close(out[1]);
        // Group 1 is the port, group 2 the token of 32 hex digits; the closing newline makes
        // read_until wait for the whole line.
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})\n)");
        const std::string said = read_until(out[0], address);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(said, m, address)) << said;
        httplib::Client c("127.0.0.1", std::stoi(m[1]));
        c.set_read_timeout(30);
        const auto page = c.Get("/?token=" + m[2].str());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find("tones.wav"), std::string::npos);
        ::kill(pid, sig);
        const std::string rest = read_until(out[0], std::regex("stopped\\.\n"));
        int status = 0;
        // The child is reaped before the last request, so that request cannot meet a server still
        // shutting down.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(out[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "signal " << sig << ", status " << status;
        EXPECT_NE(rest.find("stopped."), std::string::npos) << rest;
        EXPECT_FALSE(c.Get("/?token=" + m[2].str())) << "still answering after signal " << sig;
    }
}

} // namespace
