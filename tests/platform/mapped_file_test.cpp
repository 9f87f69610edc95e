#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/interrupt_cleanup.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

TEST(MappedFile, ShowsTheBytesFromAnOffsetThatNeedNotFallOnAPage) {
    scratch_dir dir;
    std::string bytes;
    for (int k = 0; k < 3 * 4096 + 100; ++k) {
        bytes += static_cast<char>(k * 7 % 251);
    }
    write_bytes(dir.file("f.bin"), bytes);
    const int fd = ::open(dir.file("f.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const auto mapped = map_read_only(fd, 4096 + 46, 5000, dir.file("f.bin"));
    ::close(fd); // the mapping keeps the file open
    ASSERT_NE(mapped, nullptr);
    ASSERT_EQ(mapped->size(), 5000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->bytes()), 5000),
              bytes.substr(4096 + 46, 5000));
}

// Someone else cuts the file short while it is mapped: reading past its new end faults. The run ends
// with one line that names the file, not "Bus error", and the unfinished output a cleanup watches goes.
TEST(MappedFile, AFileCutShortUnderTheMappingEndsTheRunWithALineNamingIt) {
    scratch_dir dir;
    const std::string input = dir.file("talk.wav");
    const std::string output = dir.file(".yammo-out");
    write_bytes(input, std::string(8 * 4096, 'x'));
    write_bytes(output, "half written");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        const int err = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        const int fd = ::open(input.c_str(), O_RDWR);
        const auto mapped = map_read_only(fd, 0, 8 * 4096, input);
        const remove_on_interrupt cleanup(output); // armed after the input is read, as an output is
        if (mapped == nullptr || ::ftruncate(fd, 4096) != 0) {
            _exit(3);
        }
        [[maybe_unused]] volatile std::uint8_t past_the_end = mapped->bytes()[5 * 4096];
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3)) << status;
    const std::string said = read_bytes(dir.file("stderr"));
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "yammo: " + input + ": cannot read: the file was cut short while it was being read\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace
