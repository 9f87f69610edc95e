#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "request/run_request.h"
#include "serve/workbench.h"

namespace yammo {

// The settings the page may change, each by the name of its option (threshold, pad, min-word, max-word,
// classes, grammar, seed) with its value as typed; an empty value is the option's default.
using setting_changes = std::vector<std::pair<std::string, std::string>>;

// The run's request with `changes` made to the options the workbench started with, or why not, in one
// line: the command line's own parse, so the page's settings are checked as the batch's are.
using request_maker = std::function<std::variant<run_request, std::string>(const setting_changes& changes)>;

// The workbench's page, with its panel showing the settings now in use: those the workbench started with
// and `changes` made to them.
using page_maker = std::function<std::string(const std::string& token, const setting_changes& changes)>;

struct server_settings {
    int port = 0; // 0: a free one
    std::string token;
    int threads = 8;                               // requests served at once; more wait their turn
    std::size_t most_body = std::size_t{16} << 10; // a settings change is a few dozen bytes
    int timeout_s = 5;                             // for reading a request, and for writing an answer
    // Told of every run a change made, once its view is shown; none: nobody is.
    std::function<void(const workbench_view&)> ran;
};

// The workbench over HTTP on 127.0.0.1 alone: the page, the report and JSON of the current run, the
// recording's and the output's audio (with byte ranges), a settings change and a save, each only with
// the token; every other request gets a 4xx and changes nothing. /api/status tells the run's version,
// counts, warnings and the changes in use.
//
//     workbench_server server(bench, make_request, make_page, {.port = 0, .token = fresh_token()});
//     std::cout << server.address() << '\n';
//     server.run(); // until stop(), or SIGINT or SIGTERM while a stop_on_signals lives
class workbench_server {
  public:
    workbench_server(workbench& bench, request_maker make_request, page_maker make_page,
                     const server_settings& settings);
    ~workbench_server();
    workbench_server(const workbench_server&) = delete;
    workbench_server& operator=(const workbench_server&) = delete;

    int port() const;
    std::string address() const; // the page's, token and all

    // Answers requests until stopped; a port that cannot be bound was a yammo_error at construction.
    void run();
    // From any thread: ends run() once the requests being answered are.
    void stop();

  private:
    struct parts;
    std::unique_ptr<parts> own;
};

// The settings changes in a request's JSON body ({"threshold": "auto", "pad": 30}), or why it is none:
// an object of the known names only, each a string or a whole number, of the characters a value of
// theirs is typed with.
std::variant<setting_changes, std::string> changes_of(const std::string& body);

} // namespace yammo
