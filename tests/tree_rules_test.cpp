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

// The folder a source file lies in under src/, or "" for the driver's files at the top; main, which
// starts the front ends, stands above them all.
std::string folder_of(const fs::path& file) {
    const fs::path relative = fs::relative(file, fs::path(YAMMO_SOURCE_DIR) / "src");
    if (relative == "yammo01.cpp") {
        return "main";
    }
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

// Each folder with the folders it may include besides itself: the house is built upward, platform at the
// bottom and main at the top, so no two folders include each other. error.h, the one error type, is
// everyone's; "" is the driver at the top of src/.
const std::map<std::string, std::set<std::string>>& below() {
    static const std::set<std::string> lower_half{"platform", "audio", "analysis", "synthesis"};
    static const std::set<std::string> with_request = [] {
        std::set<std::string> s = lower_half;
        s.insert("request");
        return s;
    }();
    static const std::map<std::string, std::set<std::string>> rules{
        {"platform", {}},
        {"audio", {"platform"}},
        {"analysis", {"platform", "audio"}},
        {"synthesis", {"platform", "audio", "analysis"}},
        {"request", lower_half},
        {"corpus", with_request},
        {"report", with_request},
        {"", {"platform", "audio", "analysis", "synthesis", "request", "corpus", "report"}},
        {"serve", {"platform", "audio", "analysis", "synthesis", "request", "corpus", "report", ""}},
        {"cli", {"platform", "audio", "analysis", "synthesis", "request", "corpus", "report", "", "serve"}},
        {"main",
         {"platform", "audio", "analysis", "synthesis", "request", "corpus", "report", "", "serve", "cli"}},
    };
    return rules;
}

TEST(Tree, EachFolderIncludesOnlyTheFoldersBelowIt) {
    std::vector<std::string> upward;
    for (const include_line& i : project_includes()) {
        const std::string from = folder_of(fs::path(YAMMO_SOURCE_DIR) / "src" / i.from);
        const std::string to = folder_of_included(i.to);
        const auto rule = below().find(from);
        if (rule == below().end()) {
            upward.push_back(i.from + " lies in a folder the house does not know");
        } else if (i.to != "error.h" && to != from && !rule->second.contains(to)) {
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

// The front ends own the terminal: below them, a run tells its observer, or writes to a stream it is
// handed, so that a test or a page gets all it says.
TEST(Tree, OnlyTheFrontEndsWriteToTheStandardStreams) {
    const std::regex standard(R"(std::(cerr|cout|clog)\b)");
    std::vector<std::string> found;
    const fs::path src = fs::path(YAMMO_SOURCE_DIR) / "src";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        const std::string folder = folder_of(entry.path());
        if (!entry.is_regular_file() || folder == "cli" || folder == "main") {
            continue;
        }
        std::ifstream in(entry.path());
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            const std::string code = line.substr(0, line.find("//"));
            if (std::regex_search(code, standard)) {
                found.push_back(fs::relative(entry.path(), src).string() + ":" + std::to_string(n));
            }
        }
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

} // namespace
