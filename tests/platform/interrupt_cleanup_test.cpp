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

// The named temporary file, where a file system cannot make an unnamed one: whatever signal would end
// the process removes it, and the process still ends by that signal.
TEST(InterruptCleanup, EverySignalThatEndsTheProcessRemovesTheFileAndStillEndsIt) {
    // (A fault's signals are a sanitizer's too, which reports them its own way: see the next test.)
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ,
                          SIGVTALRM, SIGPROF, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(sig));
        scratch_dir dir;
        const std::string file = dir.file(".yammo-test");
        write_bytes(file, "half written");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            const remove_on_interrupt cleanup(file);
            ::kill(::getpid(), sig);
            _exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(InterruptCleanup, AFaultStillReachesItsOwnHandlerOnceTheFileIsGone) {
    scratch_dir dir;
    const std::string file = dir.file(".yammo-test");
    write_bytes(file, "half written");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        std::signal(SIGSEGV, [](int) { _exit(42); }); // as a sanitizer's report would
        const remove_on_interrupt cleanup(file);
        // A page that may not be touched: a real fault, which the undefined-behaviour checks let through.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
