#include "audio/mapped_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "audio/source.h"
#include "support/scratch_dir.h"
#include "support/wav_bytes.h"

using namespace yammo;

namespace {

std::vector<int> values_of(const sample& s) {
    std::vector<int> v;
    for (int i = 0; i < s.getLength(); ++i) {
        v.push_back(s.getLeft(i));
        v.push_back(s.getRight(i));
    }
    return v;
}

// $TMPDIR set for the test's length, and put back after.
class temporary_dir {
  public:
    explicit temporary_dir(const std::string& dir) {
        if (const char* was = std::getenv("TMPDIR")) {
            before = was;
        }
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~temporary_dir() {
        if (before) {
            ::setenv("TMPDIR", before->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    temporary_dir(const temporary_dir&) = delete;
    temporary_dir& operator=(const temporary_dir&) = delete;

  private:
    std::optional<std::string> before;
};

// Blocks written one after another come back as one recording: mapped from the temporary file, or,
// where none can be made, held in memory with a warning that says why. The file has no name, so
// nothing is left in the folder either way.
TEST(PairFile, GivesBackEveryBlockInOrderMappedOrWhereNoFileCanBeMadeHeld) {
    scratch_dir dir;
    const struct {
        const char* name;
        std::string tmpdir;
        bool mapped;
    } cases[] = {
        {"a temporary folder", dir.path().string(), true},
        {"no temporary folder", dir.file("missing"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const temporary_dir tmp(c.tmpdir);
        pair_file file("talk.flac");
        std::vector<int> expected;
        for (const int n : {3, 0, 5000, 1}) {
            sample block;
            for (int k = 0; k < n; ++k) {
                const int v = static_cast<int>(expected.size()) / 2 - 16000;
                block.add_pair(v, -v);
                expected.insert(expected.end(), {v, -v});
            }
            file.write(block);
        }
        EXPECT_EQ(file.length(), 5004);
        const sample all = file.finish();
        EXPECT_EQ(values_of(all), expected);
        EXPECT_EQ(all.borrowed(), c.mapped);
        EXPECT_EQ(file.warning().empty(), c.mapped);
        if (!c.mapped) {
            EXPECT_EQ(file.warning(), "talk.flac: cannot make a temporary copy in " + c.tmpdir +
                                          ": No such file or directory; holding the decoded recording in "
                                          "memory instead");
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    EXPECT_FALSE(pair_file("empty").finish().borrowed()) << "nothing written: no file is made";
}

// Stretches placed to be written in any order, each in a file of its own (or sharing one where there
// are more than the files), come back as one recording, whatever their joints against the pages and
// however a write lies across them; placed again, nothing of the first try is left.
TEST(PairFile, StretchesWrittenInAnyOrderComeBackAsOneMappedRecording) {
    scratch_dir dir;
    const temporary_dir tmp(dir.path().string());
    std::vector<std::int64_t> many;
    for (std::int64_t k = 0; k < 150; ++k) {
        many.push_back(k * 1500);
    }
    const struct {
        const char* name;
        std::int64_t count;
        std::vector<std::int64_t> starts;
    } cases[] = {
        {"joints off the pages", 10000, {0, 1000, 5000, 9000}},
        {"more stretches than files", 150 * 1500, many},
        {"all in the first page", 3000, {0, 10, 20}},
        {"a start past the end", 2000, {0, 1500, 4000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pair_file file("talk.mp3");
        ASSERT_TRUE(file.place(c.count / 2, c.starts)); // a first try, given up
        std::vector<sample::value> junk(static_cast<std::size_t>(c.count), 7);
        file.write_at(0, junk.data(), static_cast<std::size_t>(c.count / 2));
        file.discard();
        ASSERT_TRUE(file.place(c.count, c.starts));
        std::vector<sample::value> values;
        for (std::int64_t k = 0; k < c.count; ++k) {
            values.push_back(static_cast<sample::value>(k % 30000));
            values.push_back(static_cast<sample::value>(-(k % 20000)));
        }
        // From the end back, 700 pairs at a time, so that writes cross the joints.
        for (std::int64_t end = c.count; end > 0; end -= 700) {
            const std::int64_t first = std::max<std::int64_t>(0, end - 700);
            file.write_at(first, values.data() + 2 * first, static_cast<std::size_t>(end - first));
        }
        const sample all = file.finish();
        EXPECT_TRUE(all.borrowed());
        EXPECT_EQ(values_of(all), std::vector<int>(values.begin(), values.end()));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    pair_file nowhere("talk.mp3");
    const temporary_dir missing(dir.file("missing"));
    EXPECT_FALSE(nowhere.place(10000, {0, 5000})) << "no folder: the caller holds the pairs";
}

// A recording that must be converted still reads where no temporary file can be made, as before there
// was one, and says so once.
TEST(PairFile, AConvertedRecordingWithoutATemporaryFolderIsReadAllTheSameWithAWarning) {
    scratch_dir dir;
    wav_bytes w;
    w.sample_rate = 48000;
    std::vector<std::int64_t> values;
    for (int k = 0; k < 9600; ++k) {
        values.push_back(k % 200 * 100 - 10000);
    }
    w.data = pcm(values, 2);
    write_bytes(dir.file("48k.wav"), w.build());
    const auto read = [&](const std::string& tmpdir, std::vector<std::string>& warnings) {
        const temporary_dir tmp(tmpdir);
        sample pairs;
        warnings = read_recording_pairs(dir.file("48k.wav"), pairs).warnings;
        return pairs;
    };
    std::vector<std::string> mapped_warnings;
    std::vector<std::string> held_warnings;
    const sample mapped = read(dir.path().string(), mapped_warnings);
    const sample held = read(dir.file("missing"), held_warnings);
    EXPECT_TRUE(mapped.borrowed());
    EXPECT_FALSE(held.borrowed());
    EXPECT_EQ(values_of(held), values_of(mapped));
    EXPECT_TRUE(mapped_warnings.empty());
    ASSERT_EQ(held_warnings.size(), 1u);
    EXPECT_NE(held_warnings[0].find("holding the decoded recording in memory instead"), std::string::npos);
}

} // namespace
