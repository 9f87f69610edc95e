#include "platform/safe_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "error.h"
#include "platform/committed_together.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

std::string name_of(int k) {
    return "cut-" + std::to_string(1000 + k);
}

std::unique_ptr<safe_file> written(const scratch_dir& dir, int k) {
    auto file = std::make_unique<safe_file>(dir.file(name_of(k)), existing::refused);
    const std::string bytes = "the bytes of cut " + std::to_string(k);
    file->write(bytes.data(), bytes.size());
    return file;
}

std::size_t files_in(const scratch_dir& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                                  std::filesystem::directory_iterator()));
}

TEST(SafeFile, BytesWrittenAgainLandWhereTheyAreWrittenAndRunOnPastTheEnd) {
    scratch_dir dir;
    safe_file file(dir.file("out"));
    ASSERT_TRUE(file.seekable());
    file.write("abcdef", 6);
    file.write_at(1, "XY", 2);
    file.write_at(5, "Z12", 3);
    file.write_at(10, "!", 1); // past the end: the gap reads as zeros
    char back[4] = {};
    EXPECT_EQ(file.read_at(4, back, 4), 4U);
    EXPECT_EQ(std::string(back, 4), "eZ12");
    EXPECT_EQ(file.size(), 11U);
    file.commit();
    EXPECT_EQ(read_bytes(dir.file("out")), std::string("aXYdeZ12\0\0!", 11));
}

// Batches of a few files, and more files than two of them hold, so that some are committed on the side
// while the rest are written and the last are left for the commit.
constexpr int batch = 8;
constexpr int many = 2 * batch + 5;

TEST(CommittedTogether, EveryFileIsNamedWholeAtTheCommitAndTheLastBatchNotBefore) {
    scratch_dir dir;
    {
        committed_together files(batch);
        for (int k = 0; k < many; ++k) {
            files.add(written(dir, k));
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file(name_of(many - 1)))) << "named before its sync";
        files.commit();
        EXPECT_EQ(files.named(), static_cast<std::size_t>(many));
    }
    EXPECT_EQ(files_in(dir), static_cast<std::size_t>(many));
    for (int k = 0; k < many; ++k) {
        ASSERT_EQ(read_bytes(dir.file(name_of(k))), "the bytes of cut " + std::to_string(k));
    }
}

TEST(CommittedTogether, AFailureLeavesTheFilesBeforeItNamedAndNothingAfterIt) {
    // In the first batch, committed on the side while the next are written, and in the last, which the
    // commit itself names.
    for (const int taken : {3, many - 2}) {
        SCOPED_TRACE(taken);
        scratch_dir dir;
        {
            committed_together files(batch);
            int failures = 0;
            try {
                for (int k = 0; k < many; ++k) {
                    files.add(written(dir, k));
                    if (k == taken) {
                        write_bytes(dir.file(name_of(taken)), "someone else's"); // comes to stand there
                    }
                }
            } catch (const yammo_error&) {
                ++failures;
            }
            try {
                files.commit();
            } catch (const yammo_error&) {
                ++failures;
            }
            EXPECT_EQ(failures, 1);
            EXPECT_EQ(files.named(), static_cast<std::size_t>(taken));
            files.commit(); // names nothing more
        }
        EXPECT_EQ(read_bytes(dir.file(name_of(taken))), "someone else's");
        EXPECT_EQ(read_bytes(dir.file(name_of(taken - 1))), "the bytes of cut " + std::to_string(taken - 1));
        EXPECT_FALSE(std::filesystem::exists(dir.file(name_of(taken + 1))));
        EXPECT_EQ(files_in(dir), static_cast<std::size_t>(taken + 1)) << "and no temporary file";
    }
}

TEST(CommittedTogether, FilesNeverCommittedLeaveNothing) {
    scratch_dir dir;
    {
        committed_together files;
        for (int k = 0; k < 10; ++k) {
            files.add(written(dir, k));
        }
    }
    EXPECT_EQ(files_in(dir), 0U);
}

} // namespace
