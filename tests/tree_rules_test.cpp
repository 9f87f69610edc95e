#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder a source file lies in under src/, or "" for the driver's files at the top.
std::string folder_of(const fs::path& file) {
    const fs::path relative = fs::relative(file, fs::path(YAMMO_SOURCE_DIR) / "src");
    return relative.has_parent_path() ? relative.begin()->string() : "";
}

struct include_line {
    std::string from; // the including file, relative to src/
    std::string to;   // the included path as written
};

std::vector<include_line> project_includes() {
    const fs::path src = fs::path(YAMMO_SOURCE_DIR) / "src";
    const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<include_line> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, quoted)) {
                found.push_back({fs::relative(entry.path(), src).string(), m[1]});
            }
        }
    }
    return found;
}

std::string folder_of_included(const std::string& to) {
    const auto slash = to.find('/');
    return slash == std::string::npos ? "" : to.substr(0, slash);
}

// The lower half of the tree, each folder with the folders it may include besides itself; error.h, the
// one error type, is everyone's.
const std::map<std::string, std::set<std::string>>& lower_half() {
    static const std::map<std::string, std::set<std::string>> rules{
        {"platform", {}},
        {"audio", {"platform"}},
        {"analysis", {"platform", "audio"}},
        {"synthesis", {"platform", "audio", "analysis"}},
    };
    return rules;
}

TEST(Tree, NoIncludeRunsUpwardFromTheLowerHalf) {
    std::vector<std::string> upward;
    for (const include_line& i : project_includes()) {
        const auto rule = lower_half().find(folder_of(fs::path(YAMMO_SOURCE_DIR) / "src" / i.from));
        if (rule == lower_half().end() || i.to == "error.h") {
            continue;
        }
        const std::string to = folder_of_included(i.to);
        if (to != rule->first && !rule->second.contains(to)) {
            upward.push_back(i.from + " includes " + i.to);
        }
    }
    EXPECT_TRUE(upward.empty()) << ::testing::PrintToString(upward);
}

TEST(Tree, NoThreadIsStartedOutsideTheExecutor) {
    const std::regex started(R"(std::(j?thread|async)\b(?!::))");
    std::vector<std::string> found;
    const fs::path src = fs::path(YAMMO_SOURCE_DIR) / "src";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || folder_of(entry.path()) == "platform") {
            continue;
        }
        std::ifstream in(entry.path());
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (std::regex_search(line, started)) {
                found.push_back(fs::relative(entry.path(), src).string() + ":" + std::to_string(n));
            }
        }
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

} // namespace
