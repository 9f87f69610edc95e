/*
 * Forks a child that becomes yammo, either left running with its output discarded or driven to its
 * end through three pipes. In the driven case one poll loop feeds the input, gathers both outputs
 * and, when asked, samples the child's memory. The loop ends when both outputs have closed, and
 * only then is the child reaped for its status and peak. Parent-side failures to make a pipe or a
 * child throw; the child reports its own by exit status.
 */
#include "support/run_program.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace yammo {

namespace {

void must(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// What the process holds in memory now, or 0 once it is gone.
std::size_t resident_bytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    // statm counts pages, the resident ones second. If the file cannot be opened the read fails
    // and leaves 0.
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

void exec_yammo(const std::string& dir, const std::vector<std::string>& args) {
    if (chdir(dir.c_str()) != 0) {
        // _exit, not exit: the child holds copies of the test process's unflushed streams and exit
        // handlers, which must not run twice. 126 means the folder could not be entered, 127 that
        // the program could not be started.
        _exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(YAMMO_BINARY)};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(YAMMO_BINARY, argv.data());
    _exit(127);
}

std::size_t memory_bound(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    // run_yammo takes this value as no bound at all and does not sample.
    return std::numeric_limits<std::size_t>::max();
#else
    return bytes;
#endif
}

// The caller has to wait for the returned process, or it stays a zombie after it ends.
pid_t start_yammo(const std::string& dir, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    must(pid >= 0, "fork");
    if (pid == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        exec_yammo(dir, args);
    }
    return pid;
}

program_result run_yammo(const std::string& dir, const std::string& input,
                         const std::vector<std::string>& args, const std::function<void()>& in_child,
                         std::size_t stop_above) {
    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    must(pipe(in_pipe) == 0 && pipe(out_pipe) == 0 && pipe(err_pipe) == 0, "pipe");
    const pid_t pid = fork();
    must(pid >= 0, "fork");
    if (pid == 0) {
        setsid(); // no controlling terminal, whatever the test runner has
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Once copied to 0, 1 and 2 the originals must go: a child still holding in_pipe[1] would
        // never see the end of its own input.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            close(fd);
        }
        if (in_child) {
            in_child();
        }
        exec_yammo(dir, args);
    }
    // The parent drops the child's ends too; with its own copy of a write end open, the reads
    // below would never reach the end of output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);

    signal(SIGPIPE, SIG_IGN); // a child that stops reading early must not kill the test
    program_result result;
    std::size_t written = 0;
    int to_child = in_pipe[1];
    // Nothing to send, so the child must see the end of its input at once.
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {to_child, POLLOUT, 0}};
    int open_outputs = 2;
    const bool watched = stop_above > 0 && stop_above < std::numeric_limits<std::size_t>::max();
    while (open_outputs > 0) {
        // Becomes -1 after the input is closed, and poll skips negative descriptors.
        fds[2].fd = to_child;
        // The bound is looked at often enough to stop a runaway long before it fills the machine; the
        // verdict is the peak that wait4 reports, not this sampling.
        if (watched && resident_bytes(pid) > stop_above) {
            // The loop goes on until the dead child's pipes close. Its id stays taken until wait4,
            // so no other process can be hit.
            kill(pid, SIGKILL);
        }
        // Watched runs wake every 10 ms to look at the memory again; others sleep until a pipe is
        // ready.
        if (poll(fds, 3, watched ? 10 : -1) < 0) {
            must(errno == EINTR, "poll");
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            // A hang-up can arrive with output still in the pipe, so it is read until read returns
            // 0.
            if (fds[k].fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP)) != 0) {
                char buf[65536];
                const ssize_t n = read(fds[k].fd, buf, sizeof buf);
                if (n <= 0) {
                    close(fds[k].fd);
                    fds[k].fd = -1;
                    --open_outputs;
                } else {
                    (k == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
                }
            }
        }
        if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = write(to_child, input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            // A failed write means the child no longer reads; the rest of the input is dropped and
            // its output is still gathered.
            if (n <= 0 || written == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    if (to_child >= 0) {
        close(to_child);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peak_bytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024; // in kilobytes
    return result;
}

} // namespace yammo
