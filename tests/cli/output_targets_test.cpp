/*
 * Runs the program as a child process in a scratch folder and checks what stands at the output
 * path afterwards, from plain files and links to folders, a FIFO and a device. A reference WAV
 * made with a fixed seed comes first, and later runs with the same arguments must reproduce it
 * byte for byte. Refusals are judged by exit status, exact error text and the untouched earlier
 * contents. Other runs meet a file size limit or a hangup during the save, or are asked for zero
 * seconds of output.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/tones_test.h"

using namespace yammo;

namespace fs = std::filesystem;

namespace {

class OutputTargets : public tones_test {};
class OutputSignals : public tones_test {};

constexpr uid_t nobody = 65534;

// Follows symlinks, as stat does. When stat fails, a test failure is recorded but the caller goes
// on with mode 0, since st starts zeroed, so no file type check can then hold by accident.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// The mask can only be read by setting it, so it is set to 0 and put back at once. It belongs to
// the whole process: call this while no other thread is creating files.
mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Every kind of thing that can stand where the output goes, and what is left there afterwards.
TEST_F(OutputTargets, EachKindOfPathGetsTheOutputOrIsRefusedBeforeAnyWork) {
    ::chmod(dir.path().c_str(), 0777); // so that another user can work in it
    ::chmod(dir.file("tones.wav").c_str(), 0644);
    // The seed makes each run repeatable, which the byte comparisons rest on. -o stands last
    // because run appends its value right after it, then the input.
    const std::vector<std::string> run_args{"-q", "-s", "2", "--seed", "4", "-o"};
    const auto run = [&](const std::string& output, const std::function<void()>& in_child = {}) {
        auto args = run_args;
        args.push_back(output);
        args.push_back("tones.wav");
        return run_yammo(dir.path(), "", args, in_child);
    };
    ASSERT_EQ(run("reference.wav").status, 0);
    const std::string wav = read_bytes(dir.file("reference.wav"));
    // Guards the comparisons below: an empty or broken reference could otherwise equal an equally
    // broken output.
    ASSERT_TRUE(wav.starts_with("RIFF"));

    // Each row is prepared, run and checked before the next one starts. All rows share one folder,
    // so each must use names of its own.
    struct row {
        const char* name;
        std::function<void()> prepare;
        std::string output;
        std::string error; // empty: the run succeeds
        std::function<void()> afterwards;
    };
    // 251 + 4 = 255 bytes, the longest name common Linux file systems take. A temporary name made
    // by adding anything to it would be refused as too long.
    const std::string long_name = std::string(251, 'n') + ".wav";
    // Only root can give a file to another user, and root passes permission bits, so two of the
    // rows depend on this.
    const bool root = ::geteuid() == 0;
    std::vector<row> rows = {
        {"nothing at the path", [] {}, "new.wav", "",
         [&] {
             EXPECT_TRUE(fs::is_regular_file(dir.file("new.wav")));
             // With a umask of 022 this is 0644: the mode an ordinary new file gets, not the
             // tighter one temporary files are often made with.
             EXPECT_EQ(mode_of(dir.file("new.wav")) & 0777, 0666 & ~current_umask());
             EXPECT_TRUE(read_bytes(dir.file("new.wav")) == wav);
         }},
        {"a regular file keeps its mode, owner and group",
         [&] {
             write_bytes(dir.file("old.wav"), "old");
             ::chmod(dir.file("old.wav").c_str(), 0600);
             if (root) {
                 EXPECT_EQ(::chown(dir.file("old.wav").c_str(), nobody, nobody), 0);
             }
         },
         "old.wav", "",
         [&] {
             struct stat st {};
             ASSERT_EQ(::stat(dir.file("old.wav").c_str(), &st), 0);
             // Under a usual umask of 022 a newly made file would have 0644, so 0600 shows that
             // the mode was carried over.
             EXPECT_EQ(st.st_mode & 0777, 0600u);
             if (root) {
                 EXPECT_EQ(st.st_uid, nobody);
                 EXPECT_EQ(st.st_gid, nobody);
             }
             EXPECT_TRUE(read_bytes(dir.file("old.wav")) == wav);
         }},
        {"a symlink to a file",
         [&] {
             write_bytes(dir.file("real.wav"), "old"), fs::create_symlink("real.wav", dir.file("link.wav"));
         },
         "link.wav", "",
         [&] {
             // is_symlink looks at the link itself. Renaming a finished file onto the link's path
             // would have replaced the link and left real.wav as it was.
             EXPECT_TRUE(fs::is_symlink(dir.file("link.wav")));
             EXPECT_TRUE(read_bytes(dir.file("real.wav")) == wav);
         }},
        {"a symlink to nothing yet", [&] { fs::create_symlink("later.wav", dir.file("dangling.wav")); },
         "dangling.wav", "",
         [&] {
             EXPECT_TRUE(fs::is_symlink(dir.file("dangling.wav")));
             EXPECT_TRUE(read_bytes(dir.file("later.wav")) == wav);
         }},
        {"a symlink to a folder",
         [&] {
             fs::create_directory(dir.file("folder")),
                 fs::create_directory_symlink("folder", dir.file("to-folder"));
         },
         "to-folder", "yammo: to-folder: is a folder; the output needs a file name\n",
         [&] {
             EXPECT_TRUE(fs::is_symlink(dir.file("to-folder")));
             EXPECT_TRUE(fs::is_empty(dir.file("folder")));
         }},
        {"a folder", [&] { fs::create_directory(dir.file("box.wav")); }, "box.wav",
         "yammo: box.wav: is a folder; the output needs a file name\n",
         [&] { EXPECT_TRUE(fs::is_empty(dir.file("box.wav"))); }},
        {"a 255-byte name", [] {}, long_name, "",
         [&] { EXPECT_TRUE(read_bytes(dir.file(long_name)) == wav); }},
        {"a file the user may not write",
         [&] { write_bytes(dir.file("locked.wav"), "keep"), ::chmod(dir.file("locked.wav").c_str(), 0444); },
         "locked.wav", "yammo: locked.wav: cannot write: Permission denied\n",
         [&] {
             EXPECT_EQ(read_bytes(dir.file("locked.wav")), "keep");
             EXPECT_EQ(mode_of(dir.file("locked.wav")) & 0777, 0444u);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        r.prepare();
        // Root may write anything: the locked file is tried by a user who may not. Only the real user
        // changes, which is the one the check for permission asks about; the program itself, wherever
        // the build put it, still starts.
        const bool as_nobody = root && r.output == "locked.wav";
        const auto result = run(r.output, as_nobody ? std::function<void()>([] {
                                    if (::setreuid(nobody, 0) != 0) {
                                        // No row expects 125, so a failed change of user fails the
                                        // row instead of passing for the refusal. _exit also keeps
                                        // the child from running exit handlers inherited from the
                                        // test process.
                                        _exit(125);
                                    }
                                })
                                                    : std::function<void()>());
        EXPECT_EQ(result.status, r.error.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, r.error);
        r.afterwards();
    }
    EXPECT_FALSE(temporary_file_left(dir.path()));
}

TEST_F(OutputTargets, AFifoOrADeviceIsWrittenStraightToAndStaysWhatItWas) {
    const std::vector<std::string> args{"-q", "-s", "2", "--seed", "4", "-o"};
    const auto run = [&](const std::string& output) {
        auto a = args;
        a.push_back(output);
        a.push_back("tones.wav");
        return run_yammo(dir.path(), "", a);
    };
    ASSERT_EQ(run("reference.wav").status, 0);
    const std::string wav = read_bytes(dir.file("reference.wav"));

    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0644), 0);
    // Opening a FIFO for reading waits until a writer opens it, and the other way round. The
    // reader therefore needs its own thread, started before the run; reading only afterwards would
    // leave both sides waiting.
    auto received = std::async(std::launch::async, [&] { return read_bytes(dir.file("pipe.wav")); });
    const auto through_pipe = run("pipe.wav");
    EXPECT_EQ(through_pipe.status, 0) << through_pipe.err;
    EXPECT_TRUE(received.get() == wav);
    // Had the output been renamed into place, a regular file would stand here.
    EXPECT_TRUE(S_ISFIFO(mode_of(dir.file("pipe.wav"))));

    // The same device as /dev/null, made here, so that no system file is at stake.
    if (::mknod(dir.file("null.wav").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // Making a device node usually needs privileges. The skip leaves the test here, after the
        // FIFO has been checked.
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    }
    const auto to_device = run("null.wav");
    EXPECT_EQ(to_device.status, 0) << to_device.err;
    EXPECT_TRUE(S_ISCHR(mode_of(dir.file("null.wav"))));
}

TEST_F(OutputSignals, AFileSizeLimitIsAWriteErrorThatLeavesTheEarlierOutput) {
    // An encoded format meets the limit inside the encoder, as it writes its frames into the file.
    for (const std::string name : {"out.wav", "out.flac", "out.mp3"}) {
        SCOPED_TRACE(name);
        write_bytes(dir.file(name), "an earlier output");
        const auto r = run_yammo(dir.path(), "", {"-q", "-s", "30", "-o", name, "tones.wav"}, [] {
            // Soft and hard limit are both 100000 bytes, and exec keeps them. Thirty seconds of
            // WAV take 30 * 44100 * 4 = 5292000 bytes, and an MP3 would fit only below about 27
            // kbit/s. Passing the limit raises SIGXFSZ, which by default ends the process, so
            // status 1 with a message also shows that the signal did not kill it.
            const rlimit limit{100000, 100000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "yammo: " + name + ": cannot write: File too large\n");
        EXPECT_EQ(read_bytes(dir.file(name)), "an earlier output");
        EXPECT_FALSE(temporary_file_left(dir.path()));
    }
}

TEST_F(OutputSignals, AHangupTheParentIgnoresStaysIgnored) {
    // Forked by hand, because the test has to send a signal while the program is still running.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
        // An ignored signal stays ignored across exec, whereas a handler would be reset to the
        // default.
        std::signal(SIGHUP, SIG_IGN); // as nohup leaves it
        exec_yammo(dir.path(), {"-s", "900", "tones.wav"});
    }
    // Hang up while the save is under way, when the handler that removes the temporary file would act.
    const bool sent = save_under_way(pid, dir.path());
    if (sent) {
        ::kill(pid, SIGHUP);
    }
    // The child is waited for before sent is checked, so it is reaped even if the save was never
    // caught under way.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(sent);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // 900 * 44100 * 4 = 158760000 bytes of samples; the header makes the file larger still. A save
    // cut short by the signal would fall below that.
    EXPECT_GT(fs::file_size(dir.file("tones_out.wav")), 900u * 44100 * 4);
}

TEST_F(OutputTargets, AnEmptyOutputIsStillAFileOfItsFormat) {
    for (const char* name : {"e.wav", "e.flac", "e.ogg", "e.mp3"}) {
        SCOPED_TRACE(name);
        const auto r = run_yammo(dir.path(), "", {"-q", "-s", "0", "-o", name, "tones.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GT(fs::file_size(dir.file(name)), 0U);
        // Reading the file back shows that it has a valid header for its format, not merely some
        // bytes.
        EXPECT_EQ(read_recording(dir.file(name)).getLength(), 0);
    }
}

} // namespace
