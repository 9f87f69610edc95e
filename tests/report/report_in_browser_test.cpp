/*
 * Runs the yammo program on a generated recording, opens the HTML report it writes in a headless
 * Chromium and checks the page as the browser builds it. The JSON record of the same run is the
 * yardstick: the words and grammar edges counted there must turn up in the report. Chromium is
 * started twice on the one file, first to dump the DOM and then to take a screenshot. Without a
 * browser the test is skipped, or fails when YAMMO_REQUIRE_BROWSER is set.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include <unistd.h>

#include "support/recordings.h"
#include "support/report_page.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// Chromium on the PATH, as Debian installs it; empty when there is none.
std::string find_chromium() {
    // std::system hands the line to the shell, so its builtin command -v can be used; the first
    // name it resolves wins.
    for (const char* name : {"chromium", "chromium-browser"}) {
        const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            return name;
        }
    }
    return "";
}

// What a headless Chromium prints for `flags` on the page; the page is read from disk, nothing else.
std::string chromium(const std::string& browser, const scratch_dir& dir, const std::string& flags) {
    // Single quotes keep a path with spaces in one piece, so the scratch path must not hold a
    // quote itself. The profile lies in the scratch directory, apart from the user's own.
    std::string command =
        browser +
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --hide-scrollbars --user-data-dir='" +
        dir.file("profile") + "' " + flags;
    if (::geteuid() == 0) {
        command += " --no-sandbox"; // Chromium refuses to start as root with its sandbox
    }
    command += " 'file://" + dir.file("report.html") + "' 2>/dev/null";
    std::string output;
    // Neither a failed start nor the exit status is reported: the caller sees only the output,
    // which is then empty or cut short.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return output;
}

// A default-constructed sregex_iterator is the end marker, so the distance to it is the number of
// matches that do not overlap.
std::size_t count(const std::string& text, const std::regex& pattern) {
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST(ReportInBrowser, TheRenderedPageHasItsPlotsItsLanesAndTheGrammarsEdges) {
    const std::string browser = find_chromium();
    if (browser.empty()) {
        if (std::getenv("YAMMO_REQUIRE_BROWSER") != nullptr) {
            FAIL() << "chromium is required here (YAMMO_REQUIRE_BROWSER is set)";
        }
        GTEST_SKIP() << "chromium is needed";
    }
    scratch_dir dir;
    write_wav(dir.file("tones.wav"), tone_recording());
    const auto r = run_yammo(dir.path(), "",
                             {"-q", "-s", "8", "-p", "--seed", "5", "-t", "auto", "--json", "run.json",
                              "--report", "report.html", "tones.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(read_bytes(dir.file("run.json")));
    std::size_t edges = 0;
    for (const auto& [from, list] : doc["grammar"]["successors"].items()) {
        for (const auto& next : list) {
            // Going to "end" is not counted as an edge: successors A: [B, end] and B: [A] give 2.
            edges += next == "end" ? 0 : 1;
        }
    }
    // With no edges in the record, a page that drew none would pass the comparison below.
    ASSERT_GT(edges, 0U);

    const std::string dom = chromium(browser, dir, "--dump-dom");
    ASSERT_NE(dom.find("</html>"), std::string::npos) << dom.substr(0, 400);
    for (const char* plot : {"histogram", "grammar"}) {
        EXPECT_EQ(count(dom, std::regex(std::string("<svg id=\"") + plot + "\"")), 1U) << plot;
    }
    // The waveforms are drawn inside their lanes' own shadow trees, which tests/browser looks into.
    for (const char* lane : {"waveform", "output"}) {
        EXPECT_EQ(count(dom, std::regex(std::string("<div class=\"wave\" id=\"") + lane + "\"")), 1U) << lane;
    }
    const auto lanes = report_lanes(read_bytes(dir.file("report.html")));
    ASSERT_EQ(lanes.size(), 2U);
    EXPECT_EQ(lanes[0]["words"].size(), doc["words"].size());
    EXPECT_EQ(count(dom, std::regex("<path class=\"edge\"")), edges);
    EXPECT_EQ(dom.find("http"), std::string::npos) << "the page reaches for nothing outside it";

    // The result is the file, so what the browser prints is dropped.
    chromium(browser, dir, "--window-size=1400,1000 --screenshot='" + dir.file("report.png") + "'");
    const std::string png = read_bytes(dir.file("report.png"));
    EXPECT_TRUE(png.starts_with("\x89PNG")) << "no screenshot";
}

} // namespace
