/*
 * Drives a workbench server over real sockets and checks its answers against the workbench behind
 * it and the files on disk. The fixture writes a recording of eight tones, analyses it once, then
 * serves it from a second thread until its destructor stops the server and joins that thread.
 * Tests talk to it through an httplib client that carries the token in a header, or through
 * raw_status when a request must go out exactly as written. The last test uses a workbench without
 * a server. The first analysis is version 1, so the version tells whether a later request replaced
 * the run.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/serve_options.h"
#include "request/collecting_observer.h"
#include "serve/access.h"
#include "serve/workbench.h"
#include "serve/workbench_server.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// Eight tones, loud and soft in turn, 0.25 s apart: a fixed threshold between the two levels keeps only
// the loud four.
sample loud_and_soft_tones() {
    sample s;
    const auto silence = [&s] {
        // 11025 pairs are 0.25 s at 44100 pairs a second.
        for (int i = 0; i < 11025; ++i) {
            s.add_pair(0, 0);
        }
    };
    silence();
    for (int k = 0; k < 8; ++k) {
        // Even k are loud, odd k soft. A threshold of 1500 lies under both peaks, 5000 lies
        // between them and 30000 is above both; the tests below count words on that basis.
        const double amplitude = k % 2 == 0 ? 16000 : 2500;
        const double hz = 300 + 60 * k;
        // Each tone lasts 17640 / 44100 = 0.4 s, and its pitch rises by 60 Hz a step, from 300 to
        // 720 Hz.
        for (int i = 0; i < 17640; ++i) {
            const int v = static_cast<int>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 44100)));
            s.add_pair(v, v);
        }
        silence();
    }
    return s;
}

// A workbench over the tones, served on a free port of 127.0.0.1 from a thread of the test's own.
struct served_tones {
    // Members are destroyed in reverse order, so the server goes before the workbench it was
    // given, and the directory goes last.
    scratch_dir dir;
    std::string token = fresh_token();
    collecting_observer seen;
    std::unique_ptr<workbench> bench;
    std::unique_ptr<workbench_server> server;
    std::thread running;

    served_tones() {
        write_wav(dir.file("talk.wav"), loud_and_soft_tones());
        const std::vector<std::string> args{"-t", "1500", "-s", "4", "--seed", "3", dir.file("talk.wav")};
        const request_maker make = request_maker_of(args);
        // With no changes the maker must yield a run_request; if it holds anything else, std::get
        // throws and the fixture is not built.
        const run_request first = std::get<run_request>(make({}));
        bench = std::make_unique<workbench>(first, "audio/input?token=" + token,
                                            "audio/output?token=" + token, seen);
        // Applied before the server exists, so the first request already finds version 1 with its
        // analysis and output.
        bench->apply(first);
        server_settings on;
        on.token = token;
        server = std::make_unique<workbench_server>(*bench, make, page_maker_of(args), on);
        // The thread keeps a pointer to this object, so the object has to stay in place until the
        // destructor has joined it.
        running = std::thread([this] { server->run(); });
    }
    ~served_tones() {
        // Stop comes first because join waits for run() to return, and a thread still joinable
        // when destroyed would end the whole program.
        server->stop();
        running.join();
    }

    httplib::Client client() const {
        httplib::Client c("127.0.0.1", server->port());
        c.set_connection_timeout(10);
        c.set_read_timeout(30);
        c.set_default_headers({{token_header, token}});
        return c;
    }
};

// The status code of the answer to `request`, sent as it stands over a socket of its own.
int raw_status(int port, const std::string& request) {
    // A bare socket lets a broken Content-Length, an unknown method or a path with dots reach the
    // server byte for byte, with no client library composing the request.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A server that stays silent for 10 s makes recv fail, which ends as -1 here instead of
    // hanging the test.
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // One byte less than this is received, so the text stays zero-terminated for sscanf.
    char head[64] = {};
    const ssize_t n = ::recv(fd, head, sizeof head - 1, 0);
    ::close(fd);
    int status = -1;
    // "HTTP/1.1 200" is 12 characters, so anything that short or shorter is not taken for a
    // complete status; -1 matches no expected code.
    return n > 12 && std::sscanf(head, "HTTP/1.1 %d", &status) == 1 ? status : -1;
}

std::string post(const std::string& target, const std::string& body) {
    // Content-Length is computed from the body, so cases that need a false or malformed length
    // spell out their request themselves.
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " +
           "application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Takes the method as text so that DELETE and the made-up BREW can be sent as well.
std::string get(const std::string& method, const std::string& target) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

TEST(WorkbenchServer, BadRequestsGetA4xxAndLeaveEveryFileAndTheRunAsTheyWere) {
    served_tones w;
    const std::map<std::string, std::string> before = tree_of(w.dir.path());
    const std::string t = "?token=" + w.token;
    // A missing token gives 401 and a wrong one 403, even if it is a 31-character prefix of the
    // right one. With the right token, an unknown path gives 404, a known path with the wrong
    // method 405, and a malformed request or setting 400. The 413 case announces 1000000 bytes but
    // sends none, so the answer has to come from the header alone.
    const struct {
        std::string request;
        int status;
    } cases[] = {
        {get("GET", "/"), 401},
        {get("GET", "/?token=" + std::string(32, '0')), 403},
        {post("/api/save", "{}"), 401},
        {post("/api/save?token=" + w.token.substr(0, 31), "{}"), 403},
        {get("GET", "/../../etc/passwd" + t), 404},
        {get("GET", "/%2e%2e/%2e%2e/etc/passwd" + t), 404},
        {get("GET", "/audio/%69nput" + t), 404},
        {get("GET", "/" + w.dir.file("talk.wav") + t), 404},
        {get("GET", "http://127.0.0.1/audio/input" + t), 404},
        {get("GET", "/api/save" + t), 405},
        {get("DELETE", "/api/save" + t), 405},
        {post("/" + t, "{}"), 405},
        {get("BREW", "/" + t), 400},
        {"POST /api/settings" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n", 413},
        {"POST /api/settings" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 12e3\r\n\r\n", 400},
        {post("/api/settings" + t, "{\"threshold\""), 400},
        {post("/api/settings" + t, "[1500]"), 400},
        {post("/api/settings" + t, R"({"threshold": "12x"})"), 400},
        {post("/api/settings" + t, R"({"threshold": 1.5})"), 400},
        {post("/api/settings" + t, R"({"threshold": "40000"})"), 400},
        {post("/api/settings" + t, R"({"pad": "--output=x.wav"})"), 400},
        {post("/api/settings" + t, R"({"output": "x.wav"})"), 400},
        {post("/api/settings" + t, R"({"seed": "../x"})"), 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(raw_status(w.server->port(), c.request), c.status) << c.request.substr(0, 120);
    }
    EXPECT_EQ(tree_of(w.dir.path()), before);
    // Still the fixture's first run: none of the refused settings led to a new one.
    EXPECT_EQ(w.bench->view()->version, 1U);
}

TEST(WorkbenchServer, ListensOnTheLoopbackAddressAlone) {
    served_tones w;
    char port[8];
    // The kernel's tables print ports as four upper-case hex digits, so port 8080 would be looked
    // for as ":1F90".
    std::snprintf(port, sizeof port, ":%04X", w.server->port());
    std::vector<std::string> listening; // local addresses of the port's listening sockets
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line holds the column headings.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // State 0A is a listening socket; connections on the same port carry other states and
            // are passed over.
            if (local.ends_with(port) && state == "0A") {
                listening.push_back(local);
            }
        }
    }
    EXPECT_EQ(listening, std::vector<std::string>{std::string("0100007F") + port});
}

TEST(WorkbenchServer, TwoHundredRequestsAtOnceAreAllAnswered) {
    served_tones w;
    constexpr int clients = 200;
    std::atomic<int> answered{0};
    std::vector<std::thread> all;
    for (int k = 0; k < clients; ++k) {
        all.emplace_back([&w, &answered] {
            // Each thread has a client of its own, so the requests don't queue behind one shared
            // connection.
            httplib::Client c = w.client();
            const auto r = c.Get("/api/status");
            // A failed connection, another status or another version all leave the count short of
            // 200.
            if (r && r->status == 200 && nlohmann::json::parse(r->body)["version"] == 1) {
                ++answered;
            }
        });
    }
    // Joined before the count is read, and before the server and counter the threads refer to go
    // away.
    for (std::thread& t : all) {
        t.join();
    }
    EXPECT_EQ(answered, clients);
}

TEST(WorkbenchServer, ARangeOfTheInputOrTheOutputIsTheBytesAskedWithinTheirEnd) {
    served_tones w;
    httplib::Client c = w.client();
    const std::string file = read_bytes(w.dir.file("talk.wav"));
    // Both ends are included: 1123 - 100 + 1 = 1024 bytes.
    const auto part = c.Get("/audio/input", {{"Range", "bytes=100-1123"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-1123/" + std::to_string(file.size()));
    EXPECT_EQ(part->body, file.substr(100, 1024));
    // No settings change during this test, so this copy stays the reference for every later
    // request for the output.
    const std::string output = *w.bench->output_wav();
    const auto tail = c.Get("/audio/output", {{"Range", "bytes=-8"}});
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->status, 206);
    EXPECT_EQ(tail->body, output.substr(output.size() - 8));
    const auto past_the_end =
        c.Get("/audio/output", {{"Range", "bytes=" + std::to_string(output.size()) + "-"}});
    ASSERT_TRUE(past_the_end);
    EXPECT_EQ(past_the_end->status, 416);
    EXPECT_EQ(past_the_end->get_header_value("Content-Range"), "bytes */" + std::to_string(output.size()));
    // The start is valid and only the end lies too far, so the range is cut to the last 4 bytes
    // instead of being refused.
    const auto to_the_end =
        c.Get("/audio/output", {{"Range", "bytes=" + std::to_string(output.size() - 4) + "-99999999999"}});
    ASSERT_TRUE(to_the_end);
    EXPECT_EQ(to_the_end->status, 206);
    EXPECT_EQ(to_the_end->body, output.substr(output.size() - 4));
    const auto whole = c.Get("/audio/output");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, output);
    EXPECT_EQ(whole->body.substr(0, 4), "RIFF");
}

// The report's text as a reader sees it: without its scripts, its tags and their attributes.
std::string served_report_text(const std::string& html) {
    std::string text;
    for (std::size_t at = 0; at < html.size();) {
        // Tested before the plain tag case, which would drop only the opening tag and keep the
        // script's code as text. An unclosed script or tag drops the rest of the page.
        if (html.compare(at, 7, "<script") == 0) {
            const std::size_t end = html.find("</script>", at);
            at = end == std::string::npos ? html.size() : end + 9;
        } else if (html[at] == '<') {
            const std::size_t end = html.find('>', at);
            at = end == std::string::npos ? html.size() : end + 1;
            // The space keeps words on either side of a tag apart: "a<br>b" becomes "a b".
            text += ' ';
        } else {
            text += html[at++];
        }
    }
    return text;
}

TEST(WorkbenchServer, TheReportPlaysTheRecordingAndTheOutputFromTheServerAndNeverShowsTheToken) {
    served_tones w;
    httplib::Client c = w.client();
    const auto report = c.Get("/report");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->status, 200);
    const std::string& html = report->body;
    // The token has to be in the lanes' addresses for the audio to load, so it is looked for in
    // the raw page here and must be absent from the visible text further down.
    EXPECT_NE(html.find("<div class=\"lane\" data-src=\"audio/input?token=" + w.token + "\">"),
              std::string::npos);
    EXPECT_NE(html.find("<div class=\"lane output\" data-src=\"audio/output?token=" + w.token + "\">"),
              std::string::npos);
    const std::string text = served_report_text(html);
    EXPECT_EQ(text.find(w.token), std::string::npos) << text;
    EXPECT_NE(text.find("hear it from " + w.dir.file("talk.wav")), std::string::npos) << text;
}

TEST(WorkbenchServer, AThresholdChangeAnalysesAgainAndARefusedOneKeepsTheRun) {
    served_tones w;
    httplib::Client c = w.client();
    // Asks the server afresh on each call. No answer counts as 0 words, which fails the comparison
    // without dereferencing an empty result.
    const auto words_now = [&c] {
        const auto r = c.Get("/api/analysis");
        return r ? nlohmann::json::parse(r->body)["words"].size() : 0U;
    };
    EXPECT_EQ(words_now(), 8U);
    // Sent as a JSON number here and as a string below; both forms are accepted.
    const auto louder = c.Post("/api/settings", R"({"threshold": 5000})", "application/json");
    ASSERT_TRUE(louder);
    ASSERT_EQ(louder->status, 200) << louder->body;
    EXPECT_EQ(nlohmann::json::parse(louder->body)["words"].size(), 4U);
    EXPECT_EQ(words_now(), 4U);
    // No tone reaches this: the run is refused, and the last one stays.
    const auto deaf = c.Post("/api/settings", R"({"threshold": "30000"})", "application/json");
    ASSERT_TRUE(deaf);
    EXPECT_EQ(deaf->status, 422);
    EXPECT_EQ(words_now(), 4U);
    const auto status = nlohmann::json::parse(c.Get("/api/status")->body);
    // The fixture's run and the one at 5000 make 2; the refused change neither raised the version
    // nor replaced the recorded threshold, which is reported as text.
    EXPECT_EQ(status["version"], 2);
    EXPECT_EQ(status["changes"]["threshold"], "5000");
}

TEST(WorkbenchServer, ASaveWritesTheOutputItsJsonAndLabelsBesideTheInput) {
    served_tones w;
    const std::string input = read_bytes(w.dir.file("talk.wav"));
    httplib::Client c = w.client();
    const auto saved = c.Post("/api/save", "{}", "application/json");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    // The names come from the input's stem, and the order of the list counts in the comparison.
    const std::vector<std::string> expected{w.dir.file("talk_out.wav"), w.dir.file("talk_out.json"),
                                            w.dir.file("talk_out_labels.txt")};
    EXPECT_EQ(nlohmann::json::parse(saved->body)["written"], expected);
    EXPECT_EQ(read_bytes(w.dir.file("talk_out.json")), w.bench->view()->analysis_json);
    EXPECT_EQ(read_bytes(w.dir.file("talk_out.wav")), *w.bench->output_wav()); // plain 16-bit stereo
    EXPECT_NE(read_bytes(w.dir.file("talk_out_labels.txt")).find("pause"), std::string::npos);
    // The save must leave the recording itself byte for byte as it was.
    EXPECT_EQ(read_bytes(w.dir.file("talk.wav")), input);
    EXPECT_FALSE(temporary_file_left(w.dir.path()));
}

} // namespace

namespace {

TEST(Workbench, ASaveOverTheRecordingIsRefusedBeforeAnythingIsWritten) {
    scratch_dir dir;
    write_wav(dir.file("talk.wav"), loud_and_soft_tones());
    // Taken before the link is made, so the link has to be removed again before the trees are
    // compared.
    const std::map<std::string, std::string> before = tree_of(dir.path());
    // Through a link, as a folder changed since the workbench started might name it.
    std::filesystem::create_symlink(dir.file("talk.wav"), dir.file("link.wav"));
    const request_maker make = request_maker_of(
        {"-t", "1500", "-s", "2", "--seed", "1", "-o", dir.file("link.wav"), dir.file("talk.wav")});
    const run_request request = std::get<run_request>(make({}));
    collecting_observer seen;
    workbench bench(request, "", "", seen);
    bench.apply(request);
    try {
        bench.save();
        // Reached only if save() returns normally; the test ends here in that case.
        FAIL() << "the save wrote over the recording";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("is the input file"), std::string::npos) << e.what();
    }
    std::filesystem::remove(dir.file("link.wav"));
    EXPECT_EQ(tree_of(dir.path()), before);
}

} // namespace
