#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis/recogniser.h"
#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/spoken_truth.h"

using namespace yammo;

namespace {

// Half a minute of speech and then the tones: more than one share of every measure the analysis makes
// on several threads, and words and pauses in every mode.
sample talk_then_tones() {
    sample talk = speak(truth_texts()[0] + " " + truth_texts()[1], truth_voices()[0]).pairs;
    talk.append(tone_recording());
    return talk;
}

// Everything a run leaves: its transcript, its output, its records and its cuts' index.
std::string everything(const scratch_dir& dir, const std::vector<std::string>& options,
                       const std::string& jobs) {
    std::vector<std::string> args{"--jobs",   jobs,       "-s",      "20",      "-p",
                                  "--seed",   "3",        "-o",      "out.wav", "--json",
                                  "out.json", "--labels", "out.txt", "--split", "cuts"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("talk.wav");
    const program_result r = run_yammo(dir.path(), "", args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out + r.err + read_bytes(dir.file("out.wav")) + read_bytes(dir.file("out.json")) +
           read_bytes(dir.file("out.txt")) + read_bytes(dir.file("cuts/index.csv"));
}

TEST(Jobs, AnyNumberOfThreadsGivesTheSameBytes) {
    const sample talk = talk_then_tones();
    if (talk.getLength() < 30 * 44100) {
        GTEST_SKIP() << "espeak-ng or its voice is not installed";
    }
    scratch_dir dir;
    write_wav(dir.file("talk.wav"), talk);
    const std::vector<std::vector<std::string>> rows{
        {},
        {"-t", "800", "--edges", "--level"},
        {"--max-word", "400"},
        {"-t", "auto"},
        {"-t", "auto", "--pitch", "f0", "--pad", "20", "--room-tone"},
    };
    for (const auto& options : rows) {
        SCOPED_TRACE(testing::PrintToString(options));
        const std::string alone = everything(dir, options, "1");
        EXPECT_EQ(everything(dir, options, "7"), alone);
        EXPECT_EQ(everything(dir, options, "3"), alone);
    }
}

// The most threads process `pid` had at any look: the continual ones while it works, and one at the
// moment `waiting` says it waits, where a thread that was started and never ended is certain to be seen.
class thread_watch {
  public:
    explicit thread_watch(pid_t pid) : tasks("/proc/" + std::to_string(pid) + "/task") {}
    void look() {
        std::error_code ec;
        int now = 0;
        for (auto it = std::filesystem::directory_iterator(tasks, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            ++now;
        }
        most = std::max(most, now);
    }
    int most = 0;

  private:
    std::string tasks;
};

// Runs yammo on a corpus whose last recording is a FIFO that no one writes, and watches its threads
// until it opens the FIFO: by then the recordings before it are analysed, and the analysis of the last one
// has begun (and waits there for ever). What it printed by then is in `transcript`; it is killed after.
int most_threads_before_the_fifo(const scratch_dir& dir, const std::vector<std::string>& args,
                                 const std::function<void()>& in_child, std::string& transcript) {
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        if (in_child) {
            in_child();
        }
        exec_yammo(dir.path(), args);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    thread_watch threads(pid);
    const auto drain = [&] {
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
            transcript.append(buf, static_cast<std::size_t>(n));
        }
    };
    int writer = -1;
    for (int status = 0; writer < 0;) {
        threads.look();
        drain();
        // Opened without waiting only once the reader has it open; a run that ended early never has.
        writer = open(dir.file("last.wav").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0 && waitpid(pid, &status, WNOHANG) == pid) {
            ADD_FAILURE() << "yammo ended before it read the FIFO: " << transcript;
            close(out[0]);
            return -1;
        }
        if (writer < 0) {
            usleep(1000);
        }
    }
    threads.look();
    drain();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(writer);
    close(out[0]);
    return threads.most;
}

// Under --jobs 1, or on one core with no --jobs, the corpus's analysis and the recogniser work on the
// main thread alone: no thread is ever started beside it.
TEST(Jobs, OneThreadOrOneCoreStartsNoThreadInACorpusOrTheRecogniser) {
    const spoken_text talk = speak(truth_texts()[0], truth_voices()[0]);
    if (talk.words.empty()) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    scratch_dir dir;
    write_wav(dir.file("talk.wav"), talk.pairs);
    write_wav(dir.file("tones.wav"), tone_recording());
    write_wav(dir.file("said.wav"), speak("The ferry was late again this morning.", truth_voices()[0]).pairs);
    ASSERT_EQ(mkfifo(dir.file("last.wav").c_str(), 0600), 0);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) {
        ++first;
    }
    const auto one_core = [first] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        sched_setaffinity(0, sizeof one, &one);
    };
    const bool recogniser = std::filesystem::is_directory(default_model_dir);
    struct row {
        std::vector<std::string> options;
        bool pinned;
        int most; // 0: no more than one
        std::vector<std::string> inputs{"talk.wav", "tones.wav", "last.wav"};
    };
    std::vector<row> rows{
        {{"--jobs", "1"}, false, 0},
        {{}, true, 0},
        {{"-t", "auto", "--jobs", "1"}, false, 0},
        // That the watch sees threads where there are some: the FIFO's reader is a worker of its own.
        {{"--jobs", "2"}, false, 2},
    };
    if (recogniser) {
        // Its recording is short, for the decoding is slow.
        rows.push_back({{"--recognise", "--jobs", "1"}, false, 0, {"said.wav", "last.wav"}});
        rows.push_back({{"--recognise"}, true, 0, {"said.wav", "last.wav"}});
    }
    for (const row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.options) + (r.pinned ? " on one core" : ""));
        std::vector<std::string> args{"-s", "5", "--seed", "1", "-o", "out.wav"};
        args.insert(args.end(), r.options.begin(), r.options.end());
        args.insert(args.end(), r.inputs.begin(), r.inputs.end());
        std::string transcript;
        const int most = most_threads_before_the_fifo(
            dir, args, r.pinned ? std::function<void()>(one_core) : nullptr, transcript);
        const std::string analysing = "analysing " + std::to_string(r.inputs.size()) + " recordings";
        EXPECT_NE(transcript.find(analysing), std::string::npos) << transcript;
        if (r.most == 0) {
            EXPECT_EQ(most, 1);
        } else {
            EXPECT_GE(most, r.most);
        }
    }
}

// A corpus of recordings of very different lengths, analysed three at a time or one after another: the
// same transcript, output, records and cuts.
TEST(Jobs, ACorpusGivesTheSameBytesOnAnyNumberOfThreads) {
    const sample talk = talk_then_tones();
    if (talk.getLength() < 30 * 44100) {
        GTEST_SKIP() << "espeak-ng or its voice is not installed";
    }
    const sample short_talk = speak(truth_texts()[2], truth_voices()[1]).pairs;
    const std::vector<std::vector<std::string>> rows{
        {"-p"},
        {"-t", "auto", "--edges", "--index", "idx"},
    };
    for (const auto& options : rows) {
        SCOPED_TRACE(testing::PrintToString(options));
        std::string first;
        for (const char* jobs : {"1", "3"}) {
            scratch_dir dir;
            write_wav(dir.file("long.wav"), talk);
            write_wav(dir.file("tones.wav"), tone_recording());
            write_wav(dir.file("short.wav"), short_talk);
            std::vector<std::string> args{"--jobs",          jobs,       "-s",       "20",
                                          "--seed",          "5",        "-o",       "out.wav",
                                          "--json",          "out.json", "--labels", "in.txt",
                                          "--output-labels", "out.txt",  "--report", "out.html",
                                          "--split",         "cuts"};
            args.insert(args.end(), options.begin(), options.end());
            args.insert(args.end(), {"long.wav", "tones.wav", "short.wav", "tones.wav"});
            const program_result r = run_yammo(dir.path(), "", args);
            ASSERT_EQ(r.status, 0) << r.err;
            std::string all = r.out + r.err;
            for (const char* file : {"out.wav", "out.json", "in-0.txt", "in-1.txt", "in-2.txt", "in-3.txt",
                                     "out.txt", "out.html", "cuts/index.csv"}) {
                all += read_bytes(dir.file(file));
            }
            if (first.empty()) {
                first = all;
            } else {
                EXPECT_TRUE(all == first) << "--jobs " << jobs;
            }
        }
    }
}

} // namespace
