#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/interrupt_cleanup.h"
#include "platform/signal_handlers.h"
#include "support/recordings.h"
#include "support/run_program.h"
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
        std::signal(sig, SIG_DFL); // as a shell leaves it, whatever this test process has done to it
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

// The status of child `pid`, waited for up to `seconds`; one that is still running then is killed and
// counts as hung (-1).
int status_within(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// Names in `dir`, but a core dump.
std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.path().filename().string().starts_with("core")) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// Where the signal is handled: wherever the kernel likes, on a worker (the main thread blocks it), or
// raised by a worker at itself.
enum class delivery { to_the_process, to_a_worker, raised_by_a_worker };

// Eight threads and the main one in a child, each arming up to a few paths, making their files,
// then removing them and disarming, over and over, so that guards begin and end on every thread
// while the signal comes. Every file that exists is armed: whatever the signal removed, nothing is left.
int status_of_busy_child(const scratch_dir& dir, int sig, delivery how) {
    int started[2];
    EXPECT_EQ(::pipe(started), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(started[0]);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        std::signal(sig, SIG_DFL);
        if (how != delivery::to_the_process) {
            sigset_t just_this;
            sigemptyset(&just_this);
            sigaddset(&just_this, sig);
            ::pthread_sigmask(SIG_BLOCK, &just_this, nullptr); // before the workers, who unblock it
        }
        std::atomic<int> rounds{0};
        const auto churn = [&](int who, bool worker) {
            if (worker) {
                sigset_t all;
                sigfillset(&all);
                ::pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
            }
            for (long n = 0;; ++n) {
                std::vector<std::unique_ptr<remove_on_interrupt>> armed;
                std::vector<std::string> names;
                for (int k = 0; k <= n % 4; ++k) {
                    names.push_back(
                        dir.file(std::to_string(who) + "-" + std::to_string(n) + "-" + std::to_string(k)));
                    const std::string& name = names.back();
                    armed.push_back(std::make_unique<remove_on_interrupt>(name, [&] {
                        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
                        return fd >= 0 && ::close(fd) == 0;
                    }));
                }
                for (std::size_t k = 0; k < names.size(); ++k) {
                    ::unlink(names[k].c_str());
                    armed[k].reset();
                }
                if (worker && rounds.fetch_add(1) == 8 * 25) {
                    if (how == delivery::raised_by_a_worker) {
                        ::raise(sig);
                    }
                    [[maybe_unused]] const ssize_t told = ::write(started[1], "!", 1);
                }
            }
        };
        std::vector<std::thread> workers;
        for (int who = 1; who <= 8; ++who) {
            workers.emplace_back(churn, who, true);
        }
        churn(0, false);
    }
    ::close(started[1]);
    pollfd sign{started[0], POLLIN, 0};
    const bool running = ::poll(&sign, 1, 30000) == 1;
    if (running && how != delivery::raised_by_a_worker) {
        ::kill(pid, sig);
    }
    ::close(started[0]);
    EXPECT_TRUE(running) << "the child never got going";
    return status_within(pid, 30);
}

TEST(InterruptCleanup, ASignalOnAnyThreadRemovesEveryArmedFileWhileOthersAreArmedAndDisarmed) {
    for (const int sig : {SIGINT, SIGTERM}) {
        for (const delivery how :
             {delivery::to_the_process, delivery::to_a_worker, delivery::raised_by_a_worker}) {
            for (int round = 0; round < 5; ++round) {
                SCOPED_TRACE(std::string(strsignal(sig)) + ", delivery " +
                             std::to_string(static_cast<int>(how)) + ", round " + std::to_string(round));
                scratch_dir dir;
                const int status = status_of_busy_child(dir, sig, how);
                ASSERT_NE(status, -1) << "still running 30 s after the signal";
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
                EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{});
            }
        }
    }
}

extern "C" void doing_nothing(int) {}

// The status of a child that runs `job` and exits 0, waited for up to 30 s.
int status_of(const std::function<void()>& job) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        job();
        _exit(0);
    }
    return status_within(pid, 30);
}

// The handlers there before come back once the last guard has gone, on whichever thread that was: a
// handler of the program's own and the default; an ignored signal is never taken.
TEST(InterruptCleanup, TheHandlersThereBeforeAreBackOnceTheLastGuardHasGone) {
    const int status = status_of([] {
        std::signal(SIGUSR1, doing_nothing);
        std::signal(SIGUSR2, SIG_IGN);
        std::signal(SIGTERM, SIG_DFL);
        const auto handler_of = [](int sig) {
            struct sigaction now {};
            ::sigaction(sig, nullptr, &now);
            return now.sa_handler;
        };
        std::atomic<bool> ignored_stayed_ignored{true};
        std::atomic<bool> taken_while_armed{true};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int n = 0; n < 500; ++n) {
                    const remove_on_interrupt guard("/nonexistent/" + std::to_string(t) + "-" +
                                                    std::to_string(n));
                    ignored_stayed_ignored = ignored_stayed_ignored && handler_of(SIGUSR2) == SIG_IGN;
                    taken_while_armed = taken_while_armed && handler_of(SIGTERM) != SIG_DFL;
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        if (!ignored_stayed_ignored || !taken_while_armed) {
            _exit(2);
        }
        if (handler_of(SIGUSR1) != doing_nothing || handler_of(SIGUSR2) != SIG_IGN ||
            handler_of(SIGTERM) != SIG_DFL) {
            _exit(3);
        }
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A handler put over the cleanup's for a while (a prompt's, a stream's stop) that outlives every guard
// and then puts the cleanup's back: the next guard still hands the signal on to the default, and the
// process ends rather than handing the signal back to itself for ever.
TEST(InterruptCleanup, AHandlerThatOutlivedTheGuardsAndPutTheirsBackStillLetsTheSignalEndTheProcess) {
    scratch_dir dir;
    const std::string path = dir.file(".yammo-test");
    const int status = status_of([&] {
        std::signal(SIGINT, SIG_DFL);
        auto first = std::make_unique<remove_on_interrupt>(path);
        auto theirs = std::make_unique<signal_handlers>(std::vector<int>{SIGINT}, doing_nothing);
        first.reset();
        theirs.reset();
        const remove_on_interrupt second(path);
        write_bytes(path, "half written");
        ::kill(::getpid(), SIGINT);
    });
    ASSERT_NE(status, -1) << "still running 30 s after the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Whether `dir` or a folder in it holds a file whose name starts with `prefix`.
bool holds_file_named(const std::filesystem::path& dir, const std::string& prefix) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

std::size_t entries_in(const std::filesystem::path& dir) {
    std::error_code ec;
    auto entries = std::filesystem::directory_iterator(dir, ec);
    return ec ? 0 : static_cast<std::size_t>(std::distance(entries, {}));
}

// The whole program: index entries written from several jobs at once when the signal comes.
TEST(InterruptCleanup, SigintOrSigtermEndsACorpusRunWithAnIndexAndSeveralJobsAndLeavesNoTemporaryFile) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("corpus"));
    // The first two seconds of the tones, a few words: short recordings, many entries written at once.
    sample start;
    start.append_from(tone_recording(), 0, 2 * 44100);
    write_wav(dir.file("corpus/0.wav"), start);
    int recordings = 1;
    const auto grow_to = [&](int n) {
        for (; recordings < n; ++recordings) {
            std::filesystem::create_hard_link(dir.file("corpus/0.wav"),
                                              dir.file("corpus/" + std::to_string(recordings) + ".wav"));
        }
    };
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        // A run that ended before the signal shows nothing: again, with more to analyse.
        bool interrupted = false;
        for (int attempt = 0; attempt < 4 && !interrupted; ++attempt) {
            grow_to(400 << attempt);
            std::filesystem::remove_all(dir.file("index"));
            std::filesystem::create_directory(dir.file("index"));
            // With the signal as a shell leaves it, even where this test was started with it ignored.
            struct sigaction as_it_was {};
            struct sigaction by_default {};
            by_default.sa_handler = SIG_DFL;
            ::sigaction(sig, &by_default, &as_it_was);
            const pid_t pid = start_yammo(dir.path(), {"-q", "-t", "auto", "--index", "index", "--index-only",
                                                       "--jobs", "8", "corpus"});
            ::sigaction(sig, &as_it_was, nullptr);
            // Once some entries are there, however long the start took.
            const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (entries_in(dir.file("index")) < 50 && std::chrono::steady_clock::now() < given_up) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::kill(pid, sig);
            const int status = status_within(pid, 30);
            ASSERT_NE(status, -1) << "still running 30 s after the signal";
            interrupted = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            if (interrupted) {
                EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == sig) || WIFEXITED(status)) << status;
            }
            EXPECT_FALSE(holds_file_named(dir.path(), ".yammo-"));
        }
        EXPECT_TRUE(interrupted) << "every run ended before the signal came";
    }
}

} // namespace
