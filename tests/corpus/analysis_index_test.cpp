#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

sample quieter(const sample& s) {
    sample out;
    for (int i = 0; i < s.getLength(); ++i) {
        out.add_pair(s.getLeft(i) / 2, s.getRight(i) / 2);
    }
    return out;
}

class Index : public testing::Test {
  protected:
    void SetUp() override {
        write_wav(dir.file("a.wav"), tone_recording());
        write_wav(dir.file("b.wav"), quieter(tone_recording()));
    }
    program_result run(const std::string& output, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"-s", "6", "-p", "--seed", "4", "--index", "idx", "-o", output};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"a.wav", "b.wav"});
        return run_yammo(dir.path(), "", args);
    }
    // The entry the index keeps for recording `name`.
    std::string entry_of(const std::string& name) const {
        for (const auto& file : fs::directory_iterator(dir.file("idx"))) {
            const json entry = json::parse(read_bytes(file.path().string()), nullptr, false);
            if (!entry.is_discarded() &&
                entry["recording"]["path"].get<std::string>().ends_with("/" + name)) {
                return file.path().string();
            }
        }
        return "";
    }
    scratch_dir dir;
};

TEST_F(Index, ASecondRunTakesEveryAnalysisFromTheIndexAndMakesTheSameOutput) {
    const auto first = run("first.wav");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("0 of 2 taken from the index idx"), std::string::npos) << first.out;
    const auto second = run("second.wav");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("2 of 2 taken from the index idx"), std::string::npos) << second.out;
    EXPECT_EQ(second.err, first.err); // the warnings of an analysis come back with it
    EXPECT_TRUE(read_bytes(dir.file("first.wav")) == read_bytes(dir.file("second.wav")));
}

TEST_F(Index, EntriesMadeOneJobAtATimeServeTheRunOverAll) {
    ASSERT_EQ(run("direct.wav").status, 0);
    fs::remove_all(dir.file("idx"));
    for (const char* name : {"a.wav", "b.wav"}) {
        const auto r = run_yammo(dir.path(), "", {"-p", "--index", "idx", "--index-only", name});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("kept the analysis of 1 in idx"), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(dir.file("a_out.wav")));
    const auto r = run("indexed.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 of 2 taken from the index"), std::string::npos) << r.out;
    EXPECT_TRUE(read_bytes(dir.file("direct.wav")) == read_bytes(dir.file("indexed.wav")));
}

TEST_F(Index, AStaleOrDamagedEntryIsAnalysedAgainWithAWarning) {
    struct {
        const char* what;
        std::function<void(const std::string& entry, const scratch_dir& dir)> spoil; // a.wav's entry
        std::vector<std::string> extra;
        std::string warning;
        std::string taken = "1 of 2 taken from the index";
    } const cases[] = {
        {"truncated",
         [](const std::string& entry, const scratch_dir&) {
             write_bytes(entry, read_bytes(entry).substr(0, 200));
         },
         {},
         "a.wav: its index entry"},
        {"another version",
         [](const std::string& entry, const scratch_dir&) {
             json doc = json::parse(read_bytes(entry));
             doc["version"] = 0;
             write_bytes(entry, doc.dump());
         },
         {},
         "a.wav: its index entry was made by another version of the index; analysed again"},
        {"a word outside its recording",
         [](const std::string& entry, const scratch_dir&) {
             json doc = json::parse(read_bytes(entry));
             doc["analysis"]["words"][0][1] = 1 << 30;
             write_bytes(entry, doc.dump());
         },
         {},
         "is damaged (a word lies outside the recording); analysed again"},
        {"other options",
         [](const std::string&, const scratch_dir&) {},
         {"--min-word", "200"},
         "a.wav: it was indexed with other analysis options",
         "0 of 2 taken from the index"},
        {"the recording changed",
         [](const std::string&, const scratch_dir& dir) {
             write_wav(dir.file("a.wav"), quieter(quieter(tone_recording())));
             fs::last_write_time(dir.file("a.wav"),
                                 fs::last_write_time(dir.file("a.wav")) + std::chrono::seconds(5));
         },
         {},
         "a.wav: it has changed since it was indexed; analysed again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.file("idx"));
        write_wav(dir.file("a.wav"), tone_recording());
        ASSERT_EQ(run("indexed.wav").status, 0);
        c.spoil(entry_of("a.wav"), dir);
        const auto r = run("again.wav", c.extra);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(c.taken), std::string::npos) << r.out;
        // Analysed again, the recording gives what a fresh analysis of it gives.
        fs::remove_all(dir.file("idx"));
        ASSERT_EQ(run("fresh.wav", c.extra).status, 0);
        EXPECT_TRUE(read_bytes(dir.file("fresh.wav")) == read_bytes(dir.file("again.wav")));
    }
}

} // namespace
