/*
 * Checks what a run reports and what it leaves on disk when a WAV file is malformed, cut short or
 * cannot be opened, or when its output cannot be written or is interrupted. Malformed files are
 * built in memory, from wav_bytes or by patching a good file at fixed offsets, then given to the
 * real program in a fresh folder. Messages are compared whole, and folder contents are checked so
 * that stray files show up. The last test stops the child in the middle of a save before it sends
 * the signal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/wav_bytes.h"

using namespace yammo;

namespace {

// The change is applied to the fields before build() turns them into bytes, so a case needs to
// state only what differs from a good file. A plain function pointer accepts only lambdas without
// captures.
std::string with(void (*change)(wav_bytes&)) {
    wav_bytes w;
    w.data = pcm({1, 2, 3, 4}, 2);
    change(w);
    return w.build();
}

TEST(WavErrors, MalformedFilesAreRefusedWithTheirReasonAndNothingIsWritten) {
    // Several cases cut or patch this one. The RIFF header takes 12 bytes and the fmt chunk 8 +
    // 16, so its first 36 bytes are a file with no data chunk, and bytes 16 to 19 are the fmt
    // chunk's size.
    const std::string good = with([](wav_bytes&) {});
    // In the GUID case the GUID starts at byte 44. Byte 50 is the low byte of its third group,
    // stored lowest byte first, so writing 0x11 there turns 0010 into the 0011 of the message.
    struct {
        const char* name;
        std::string bytes; // empty name field below means: do not create the file
        std::string reason;
    } const cases[] = {
        {"empty", "", "is empty"},
        {"shorter than a header", "RIFF\x04", "too short for a WAV file (5 bytes)"},
        {"not RIFF", "RIFX" + good.substr(4),
         "not a recording yammo can read (WAV, FLAC, MP3, Ogg, Opus, AIFF, CAF, W64 and RF64 are); convert "
         "it to WAV or FLAC first, for example with ffmpeg -i or sox"},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12),
         "not a recording yammo can read: it looks like an AVI video; convert it to WAV or FLAC first, for "
         "example with ffmpeg -i or sox"},
        {"no fmt chunk", "RIFF" + le32(16) + "WAVE" + riff_chunk("data", "abcd"), "no 'fmt ' chunk"},
        {"no data chunk", good.substr(0, 36), "no 'data' chunk"},
        {"short fmt chunk",
         "RIFF" + le32(30) + "WAVE" + riff_chunk("fmt ", std::string(8, '\1')) + riff_chunk("data", "abcd"),
         "fmt chunk too short (8 bytes, at least 16)"},
        {"fmt past the end", good.substr(0, 16) + le32(1000) + good.substr(20, 16),
         "fmt chunk runs past the end of the file"},
        {"extensible fmt chunk too short",
         "RIFF" + le32(42) + "WAVE" +
             riff_chunk("fmt ",
                        le16(0xFFFE) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16) + le16(0)) +
             riff_chunk("data", "abcd"),
         "extensible fmt chunk too short (18 bytes, at least 40)"},
        {"ADPCM", with([](wav_bytes& w) { w.format_tag = 2; }),
         "unsupported encoding: format tag 0x0002, ADPCM"},
        {"MP3", with([](wav_bytes& w) { w.format_tag = 0x55; }),
         "unsupported encoding: format tag 0x0055, MPEG layer 3"},
        {"12-bit PCM", with([](wav_bytes& w) { w.bits = 12; }), "unsupported encoding: 12-bit PCM"},
        {"zero channels", with([](wav_bytes& w) { w.channels = 0; }), "zero channels"},
        // In an extensible fmt chunk (its body from byte 20): valid bits at 38, the GUID's tail from 46.
        {"a subformat GUID that is not a standard one",
         with([](wav_bytes& w) { w.extensible = true; }).replace(50, 1, "\x11"),
         "unsupported encoding: extensible subformat 00000001-0000-0011-8000-00aa00389b71 is not a standard "
         "one"},
        {"more valid bits than the container holds",
         with([](wav_bytes& w) { w.extensible = true; }).replace(38, 2, le16(24)),
         "24 valid bits in a 16-bit container"},
        {"zero rate", with([](wav_bytes& w) { w.sample_rate = 0; }), "a sample rate of 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        // The file is written in each case, also for the empty string, which gives a file of 0
        // bytes.
        write_bytes(dir.file("in.wav"), c.bytes);
        // in_out.wav is the name the run would pick for its own output, so a refusal that came
        // after opening it would show as lost content.
        write_bytes(dir.file("in_out.wav"), "an earlier output");
        const auto r = run_yammo(dir.path(), "", {"in.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "yammo: in.wav: " + c.reason + "\n");
        EXPECT_EQ(read_bytes(dir.file("in_out.wav")), "an earlier output")
            << "an earlier output must survive";
        // The two are in.wav and in_out.wav; a temporary left behind would make three.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
            << "nothing else written";
    }
}

TEST(WavErrors, FilesThatCannotBeOpenedAreNamed) {
    scratch_dir dir;
    // The folder has a recording's extension but is empty, so it must be reported as a folder and
    // not as a bad WAV.
    std::filesystem::create_directory(dir.file("folder.wav"));
    struct {
        const char* file;
        std::string error;
    } const cases[] = {
        {"missing.wav", "yammo: missing.wav: cannot open: No such file or directory\n"},
        {"folder.wav", "yammo: folder.wav: is a folder with no recording in it (by their extensions)\n"},
    };
    for (const auto& c : cases) {
        const auto r = run_yammo(dir.path(), "", {c.file, "-o", "out.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
}

TEST(WavErrors, ACutOffDataChunkIsReadAsFarAsItGoesWithAWarning) {
    scratch_dir dir;
    write_wav(dir.file("full.wav"), tone_recording());
    std::string bytes = read_bytes(dir.file("full.wav"));
    // Bytes 40 to 43 hold the data size, and 0xFFFFFFFF is the 4294967295 of the warning. From a
    // named file this size is reported; the same bytes through a pipe are read without a warning.
    bytes.replace(40, 4, le32(0xFFFFFFFF)); // as a streaming writer leaves it
    write_bytes(dir.file("cut.wav"), bytes);
    const auto r = run_yammo(dir.path(), "", {"-s", "1", "--seed", "3", "cut.wav"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "yammo: warning: cut.wav: data chunk claims 4294967295 bytes but the file holds " +
                         std::to_string(bytes.size() - 44) + "; reading what is there\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("cut_out.wav")));
}

TEST(WavErrors, AnOutputThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
    scratch_dir dir;
    write_wav(dir.file("tones.wav"), tone_recording());
    // An existing folder under the output's name; it must come through the failed run still empty.
    std::filesystem::create_directory(dir.file("taken.wav"));
    struct {
        const char* output;
        std::string error;
    } const cases[] = {
        {"missing/out.wav", "yammo: missing/out.wav: cannot write: No such file or directory\n"},
        {"taken.wav", "yammo: taken.wav: is a folder; the output needs a file name\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const auto r = run_yammo(dir.path(), "", {"-s", "1", "-o", c.output, "tones.wav"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
    }
    // Only tones.wav and taken.wav: the folder "missing" was not created to make room for the
    // output, and no temporary stayed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("taken.wav")));
}

// Stops `pid` once it is saving in `dir`. True when it is stopped with the save still under way; false,
// and running again, when the save ended before it could be stopped.
bool stopped_while_saving(pid_t pid, const std::filesystem::path& dir) {
    // A false here means the child is not known to be saving; it is left running for the caller to
    // wait for.
    if (!save_under_way(pid, dir)) {
        return false;
    }
    int status = 0;
    // SIGSTOP cannot be caught, but it takes effect some time after kill returns; WUNTRACED makes
    // waitpid report the stop. If the child ended first, this call reaps it instead. The caller's
    // own waitpid then finds no child, which does no harm because it ignores the status after a
    // false.
    if (kill(pid, SIGSTOP) != 0 || waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
        return false;
    }
    // The save may have finished between the first check and the stop. Only now, with the child
    // standing still, does the answer stay true until the caller has sent its signal.
    if (saving_in(pid, dir)) {
        return true;
    }
    // A child left stopped would never exit, and the caller's waitpid would block for good.
    kill(pid, SIGCONT);
    return false;
}

TEST(WavErrors, ASaveEndedByAnySignalLeavesNeitherAHalfFileNorATemporaryNorLosesTheEarlierOutput) {
    // SIGKILL cannot be handled: only a file that has no name until it is complete leaves nothing.
    for (const int sig : {SIGKILL, SIGTERM, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(sig));
        // The save is stopped where it is and the signal sent then, so no machine is too fast or too
        // loaded for it; a save that ends before it can be stopped is tried again.
        constexpr int tries = 5;
        bool interrupted = false;
        for (int attempt = 0; attempt < tries && !interrupted; ++attempt) {
            // Each try needs its own folder, since a save that ran to its end has already replaced
            // the earlier output.
            scratch_dir dir;
            write_wav(dir.file("tones.wav"), tone_recording());
            write_bytes(dir.file("tones_out.wav"), "an earlier output");
            const pid_t pid = start_yammo(dir.path(), {"-s", "900", "tones.wav"});
            interrupted = stopped_while_saving(pid, dir.path());
            if (interrupted) {
                // SIGKILL ends even a stopped process; the other signals stay pending until
                // SIGCONT lets it run. Hence this order: continuing first would let the save
                // finish before the signal came.
                kill(pid, sig);
                kill(pid, SIGCONT); // the signal is taken as the save goes on
            }
            int status = 0;
            // Waits on both paths, so the child is gone before its folder is looked at or removed.
            waitpid(pid, &status, 0);
            if (!interrupted) {
                continue;
            }
            // The child has to die of the signal itself. Catching it, tidying up and exiting with
            // a code would hide the cause from the parent, and the message then shows that code.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
                << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "");
            EXPECT_EQ(read_bytes(dir.file("tones_out.wav")), "an earlier output");
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                // Not SIGQUIT's dump, where one is made.
                if (!entry.path().filename().string().starts_with("core")) {
                    left.push_back(entry.path().filename().string());
                }
            }
            // directory_iterator gives no fixed order, so the names are sorted before the
            // comparison.
            std::sort(left.begin(), left.end());
            EXPECT_EQ(left, (std::vector<std::string>{"tones.wav", "tones_out.wav"}));
        }
        // Without this, a signal whose tries all missed the save would pass with nothing checked.
        EXPECT_TRUE(interrupted) << "the save was never caught under way in " << tries << " tries";
    }
}

} // namespace
