#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/interrupt_cleanup.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// A half-written file at `path` under a remove_on_interrupt in a child, which then runs `end` (and
// exits 0 if that returns); the child's status.
int status_of_child(const std::string& path, void (*before)(), void (*end)(int), int sig) {
    write_bytes(path, "half written");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        before();
        const remove_on_interrupt cleanup(path);
        end(sig);
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The named temporary file, where a file system cannot make an unnamed one: whatever signal would end
// the process removes it, and the process still ends by that signal.
TEST(InterruptCleanup, EverySignalThatEndsTheProcessRemovesTheFileAndStillEndsIt) {
    // (A fault's signals are a sanitizer's too, which reports them its own way: see the next test.)
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ,
                          SIGVTALRM, SIGPROF, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(sig));
        scratch_dir dir;
        const int status = status_of_child(
            dir.file(".yammo-test"), [] {}, [](int s) { ::kill(::getpid(), s); }, sig);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(std::filesystem::exists(dir.file(".yammo-test")));
    }
}

TEST(InterruptCleanup, AFaultStillReachesItsOwnHandlerOnceTheFileIsGone) {
    scratch_dir dir;
    const int status = status_of_child(
        dir.file(".yammo-test"),
        [] { std::signal(SIGSEGV, [](int) { _exit(42); }); }, // as a sanitizer's report would
        [](int) {
            // A page that may not be touched: a real fault, which the undefined-behaviour checks let through.
            void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        },
        SIGSEGV);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;
    EXPECT_FALSE(std::filesystem::exists(dir.file(".yammo-test")));
}

} // namespace
