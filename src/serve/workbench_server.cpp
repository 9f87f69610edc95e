/*
 * Serves one workbench over HTTP on the loopback address, checking each request before its body is
 * read. The pre-routing handler refuses or admits it and answers the reading routes itself; the
 * two POST routes go on to their own handlers, and both paths meet in `parts::answer`. Settings
 * add up over the requests in `made`, which changes only after a run with them has succeeded. The
 * constructor binds the port, so `address()` holds before `run()` starts answering.
 */
#include "serve/workbench_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "error.h"
#include "platform/stop_signals.h"
#include "serve/access.h"
#include "serve/byte_ranges.h"

namespace yammo {

namespace {

constexpr std::array<std::string_view, 7> changeable{"threshold", "pad",     "min-word", "max-word",
                                                     "classes",   "grammar", "seed"};

// The requests' threads, which also notice a stop asked for by a signal while no request comes.
class stopping_pool final : public httplib::ThreadPool {
  public:
    stopping_pool(std::size_t threads, httplib::Server& server, const std::atomic<bool>& asked)
        : ThreadPool(threads), server(server), asked(asked) {}
    // httplib calls this from its listening loop when an idle interval passes with no new
    // connection, so on a quiet server that interval bounds how late a stop is seen.
    void on_idle() override {
        if (stop_requested() || asked) {
            server.stop();
        }
    }

  private:
    httplib::Server& server;
    const std::atomic<bool>& asked; // by stop(), which may come before the server runs
};

// Goes by the last extension, in lower case: "talk.FLAC" gives audio/flac. Without a dot, npos + 1
// wraps to 0 and the whole path is compared.
std::string content_type_of(const std::string& path) {
    std::string ext = path.substr(path.find_last_of('.') + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "wav") {
        return "audio/wav";
    }
    if (ext == "flac") {
        return "audio/flac";
    }
    if (ext == "mp3") {
        return "audio/mpeg";
    }
    if (ext == "ogg" || ext == "opus") {
        return "audio/ogg";
    }
    if (ext == "aiff" || ext == "aif") {
        return "audio/aiff";
    }
    return "application/octet-stream";
}

// httplib listens with a backlog of five; a page's burst of requests, or a script's, needs more.
class workbench_http final : public httplib::Server {
  public:
    // On Linux a second listen() on a listening socket only changes its backlog, so this must come
    // after the bind. The socket is a protected member, hence the subclass.
    void widen_backlog() { ::listen(svr_sock_, 256); }
};

void refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", why}}.dump() + "\n", "application/json");
}

// Reads `n` bytes at `offset`, all inside what is served; returns how many it read, 0 when none.
using byte_reader = std::function<std::size_t(std::uint64_t offset, char* to, std::size_t n)>;

// `size` bytes, or the one range the request asks of them, read through `read` as they are sent.
void serve_bytes(const httplib::Request& req, httplib::Response& res, std::uint64_t size,
                 const std::string& type, byte_reader read) {
    const byte_range r = range_of(req.get_header_value("Range"), size);
    if (r.kind == byte_range::unsatisfiable) {
        refuse(res, 416, "the range asked lies past the end");
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    // The last position is inclusive: first 200 and count 100 of 1000 bytes give "bytes
    // 200-299/1000".
    if (r.kind == byte_range::part) {
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(r.first) + "-" +
                                            std::to_string(r.first + r.count - 1) + "/" +
                                            std::to_string(size));
    }
    // httplib calls the provider after this function has returned, so it owns `read` and the
    // range. The offsets it is given count from the start of the part, not of the whole.
    res.set_content_provider(
        static_cast<std::size_t>(r.count), type,
        [read = std::move(read), first = r.first, count = r.count](std::size_t offset, std::size_t length,
                                                                   httplib::DataSink& sink) {
            std::array<char, 65536> buffer{};
            if (offset >= count) {
                return false;
            }
            // At most one buffer goes out per call, and the next call starts where the last write
            // ended: 100000 bytes leave as 65536 and 34464 when the reads are full. Returning
            // false breaks the answer off, as its length is already promised.
            const std::size_t n = std::min<std::uint64_t>({length, buffer.size(), count - offset});
            const std::size_t got = read(first + offset, buffer.data(), n);
            if (got == 0) {
                return false;
            }
            sink.write(buffer.data(), got);
            return true;
        });
}

} // namespace

// All or nothing: the first bad name or value turns the whole body into a reason. An empty object
// gives an empty list, which still leads to a run.
std::variant<setting_changes, std::string> changes_of(const std::string& body) {
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return std::string("the settings must be a JSON object");
    }
    setting_changes changes;
    for (const auto& [name, value] : doc.items()) {
        if (std::find(changeable.begin(), changeable.end(), name) == changeable.end()) {
            return "the workbench does not change " + name;
        }
        // 30 and "30" end as the same text. A fraction must come as a string: 0.5 unquoted is
        // refused, as are true, null and nested values.
        std::string text;
        if (value.is_string()) {
            text = value.get<std::string>();
        } else if (value.is_number_integer() || value.is_number_unsigned()) {
            text = value.dump();
        } else {
            return name + " must be a string or a whole number";
        }
        // A value is a number or a word: never a second option, a path or anything spelled otherwise.
        const bool plain = text.size() <= 16 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
                               return std::isalnum(c) != 0 || c == '.';
                           });
        // An empty string passes; -5 fails on its minus sign, even when sent as a number.
        if (!plain) {
            return name + ": " + (text.size() > 16 ? text.substr(0, 16) + "..." : text) + " is not a value";
        }
        changes.emplace_back(name, text);
    }
    return changes;
}

// Lives on the heap behind `own`, so the handlers and the pool can keep references to it.
// `changing` is held through a whole run, `made_lock` only while `made` is copied or replaced.
struct workbench_server::parts {
    workbench& bench;
    request_maker make_request;
    page_maker make_page;
    server_settings settings;
    workbench_http http;
    int bound = 0;
    std::atomic<bool> stop_asked{false};
    std::mutex changing; // one settings change at a time, in the order they came
    mutable std::mutex made_lock;
    setting_changes made; // every change in use, the later ones last

    // Gives a copy, so that the page and the status hold no lock while they build their answers.
    setting_changes changes_in_use() const {
        const std::lock_guard<std::mutex> read(made_lock);
        return made;
    }

    parts(workbench& bench, request_maker make_request, page_maker make_page, const server_settings& s)
        : bench(bench), make_request(std::move(make_request)), make_page(std::move(make_page)), settings(s) {}

    void serve_audio_file(const httplib::Request& req, httplib::Response& res) {
        const std::string& path = bench.input_name();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            refuse(res, 404, path + " cannot be read: " + std::strerror(errno));
            return;
        }
        // The provider is a std::function and must be copyable, so its copies share the
        // descriptor; the last one to go closes it, once the answer is sent or given up.
        auto shared_fd = std::shared_ptr<int>(new int(fd), [](int* f) {
            ::close(*f);
            delete f;
        });
        serve_bytes(req, res, static_cast<std::uint64_t>(st.st_size), content_type_of(path),
                    [shared_fd](std::uint64_t offset, char* to, std::size_t n) {
                        // pread takes its own offset and moves no shared position. An error, like
                        // the end of a file that has shrunk, becomes 0 and ends the answer.
                        const ssize_t got = ::pread(*shared_fd, to, n, static_cast<off_t>(offset));
                        return got > 0 ? static_cast<std::size_t>(got) : 0;
                    });
    }

    void serve_output(const httplib::Request& req, httplib::Response& res) {
        // The provider's copy of this pointer keeps the bytes alive while they are sent, even if a
        // new run replaces the output. answer() refuses this route before the first run, when
        // there would be none.
        const std::shared_ptr<const std::string> wav = bench.output_wav();
        serve_bytes(req, res, wav->size(), "audio/wav", [wav](std::uint64_t offset, char* to, std::size_t n) {
            std::memcpy(to, wav->data() + offset, n);
            return n;
        });
    }

    void change_settings(const httplib::Request& req, httplib::Response& res) {
        const auto changes = changes_of(req.body);
        if (const std::string* why = std::get_if<std::string>(&changes)) {
            refuse(res, 400, *why);
            return;
        }
        // Taken once the body has proved well formed and held to the end, so each change builds on
        // the result of the one before and none is lost.
        const std::lock_guard<std::mutex> in_order(changing);
        // Needs no made_lock: the only writer is below and holds `changing`, as this thread does
        // now.
        setting_changes all = made;
        for (const auto& change : std::get<setting_changes>(changes)) {
            // A repeated name moves to the end with its new value: threshold=10, pad=30 changed by
            // threshold=12 gives pad=30, threshold=12.
            std::erase_if(all, [&](const auto& c) { return c.first == change.first; });
            all.push_back(change);
        }
        auto request = make_request(all);
        if (const std::string* why = std::get_if<std::string>(&request)) {
            refuse(res, 400, *why);
            return;
        }
        try {
            bench.apply(std::get<run_request>(std::move(request)));
        } catch (const std::exception& e) {
            refuse(res, 422, e.what()); // the settings are kept as they were, and so is the run
            return;
        }
        {
            const std::lock_guard<std::mutex> write(made_lock);
            made = std::move(all);
        }
        // Called with `changing` held, so runs are told one at a time and in order; a callback
        // that waited for another settings change would never return. The view is kept alive here
        // only for the call.
        if (settings.ran) {
            settings.ran(*bench.view());
        }
        res.set_content(bench.view()->analysis_json, "application/json");
    }

    void save(httplib::Response& res) {
        try {
            const std::vector<std::string> written = bench.save();
            res.set_content(nlohmann::json{{"written", written}}.dump() + "\n", "application/json");
        } catch (const std::exception& e) {
            refuse(res, 409, e.what());
        }
    }

    void answer(const httplib::Request& req, httplib::Response& res, workbench_route route) {
        res.set_header("Cache-Control", "no-store");
        // The page and the recording need no run, so they can be loaded while the first is being
        // made. The other routes, settings changes included, are refused until then, so the view
        // is not null below.
        if (route != workbench_route::page && route != workbench_route::input_audio &&
            bench.view() == nullptr) {
            refuse(res, 503, "the first run is not made yet");
            return;
        }
        switch (route) {
        case workbench_route::page:
            res.set_content(make_page(settings.token, changes_in_use()), "text/html; charset=utf-8");
            break;
        case workbench_route::status: {
            // One pointer for the whole answer, so version, counts and warnings are of the same
            // run even if another ends meanwhile.
            const std::shared_ptr<const workbench_view> view = bench.view();
            nlohmann::json changes = nlohmann::json::object();
            for (const auto& [name, value] : changes_in_use()) {
                changes[name] = value;
            }
            res.set_content(nlohmann::json{{"version", view->version},
                                           {"words", view->words},
                                           {"pauses", view->pauses},
                                           {"warnings", view->warnings},
                                           {"changes", changes}}
                                    .dump() +
                                "\n",
                            "application/json");
            break;
        }
        case workbench_route::report:
            res.set_content(bench.view()->report_html, "text/html; charset=utf-8");
            break;
        case workbench_route::analysis:
            res.set_content(bench.view()->analysis_json, "application/json");
            break;
        case workbench_route::settings:
            change_settings(req, res);
            break;
        case workbench_route::save:
            save(res);
            break;
        case workbench_route::input_audio:
            serve_audio_file(req, res);
            break;
        case workbench_route::output_audio:
            serve_output(req, res);
            break;
        }
    }
};

workbench_server::workbench_server(workbench& bench, request_maker make_request, page_maker make_page,
                                   const server_settings& settings)
    : own(std::make_unique<parts>(bench, std::move(make_request), std::move(make_page), settings)) {
    workbench_http& http = own->http;
    parts& p = *own;
    http.new_task_queue = [&p] {
        return new stopping_pool(static_cast<std::size_t>(std::max(1, p.settings.threads)), p.http,
                                 p.stop_asked);
    };
    http.set_idle_interval(0, 100000); // how soon a signal's stop is noticed while no request comes
    http.set_payload_max_length(settings.most_body);
    http.set_read_timeout(settings.timeout_s, 0);
    http.set_write_timeout(settings.timeout_s, 0);
    // An open connection occupies a pool thread even while silent, so idle ones are dropped after
    // a second to free it for others.
    http.set_keep_alive_timeout(1);
    // Everything is decided here, before any body is read: the route, its method and the token.
    http.set_pre_routing_handler([&p](const httplib::Request& req, httplib::Response& res) {
        // on_idle may not be called while requests keep coming, so a signal is looked for here
        // too.
        if (stop_requested()) {
            p.http.stop();
        }
        // Nothing is compressed: over loopback it only costs time, and httplib's brotli took 0.3 s for the
        // report of ten minutes. The request is httplib's own, not const; only its handlers see it so.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        // Ranges are answered here (serve_bytes): httplib's own neither clamp one past the end nor refuse
        // one beyond it, and would have the output read past its buffer.
        const_cast<httplib::Request&>(req).ranges.clear();
        const access_answer a =
            admit(req.method, req.target, req.get_header_value(token_header), p.settings.token);
        if (a.status != 0) {
            refuse(res, a.status, a.reason);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Refused before it is read: httplib would read an oversized body whole to throw it away.
        const std::string length = req.get_header_value("Content-Length");
        // A missing header reads as empty and passes both tests. A refused body stays unread, and
        // on a connection kept open its bytes would be taken for the next request.
        if (length.find_first_not_of("0123456789") != std::string::npos) {
            refuse(res, 400, "the Content-Length is no number");
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Ten digits or more are refused unconverted, which keeps std::stoul within range. Under
        // the default cap 16384 passes and 16385 gets 413.
        if (length.size() > 9 || (!length.empty() && std::stoul(length) > p.settings.most_body)) {
            refuse(res, 413,
                   "a request's body is at most " + std::to_string(p.settings.most_body) + " bytes");
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (a.route != workbench_route::settings && a.route != workbench_route::save) {
            p.answer(req, res, a.route);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled; // a POST: its body is read, within the cap, first
    });
    // Reached only past the pre-routing handler, so the token has been checked by then and need
    // not be again.
    http.Post("/api/settings", [&p](const httplib::Request& req, httplib::Response& res) {
        p.answer(req, res, workbench_route::settings);
    });
    http.Post("/api/save", [&p](const httplib::Request& req, httplib::Response& res) {
        p.answer(req, res, workbench_route::save);
    });
    // Takes what the handlers let through, such as a throw from make_page or from rendering the
    // output, and answers it in the same JSON form as a refusal.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            refuse(res, 500, x.what());
        } catch (...) {
            refuse(res, 500, "failed");
        }
    });
    // Binding here rather than in run() makes a taken port fail the construction.
    if (settings.port == 0) {
        own->bound = http.bind_to_any_port("127.0.0.1");
        if (own->bound <= 0) {
            throw yammo_error("127.0.0.1", "has no free port to listen on");
        }
    } else {
        if (!http.bind_to_port("127.0.0.1", settings.port)) {
            throw yammo_error("127.0.0.1:" + std::to_string(settings.port),
                              "cannot be listened on (in use?)");
        }
        own->bound = settings.port;
    }
    http.widen_backlog();
}

workbench_server::~workbench_server() = default;

int workbench_server::port() const {
    return own->bound;
}

std::string workbench_server::address() const {
    return "http://127.0.0.1:" + std::to_string(own->bound) + "/?token=" + own->settings.token;
}

void workbench_server::run() {
    own->http.listen_after_bind();
}

void workbench_server::stop() {
    // The flag goes first: httplib's stop() does nothing on a server not yet running, and on_idle
    // finds the flag once run() has started.
    own->stop_asked = true;
    own->http.stop();
}

} // namespace yammo
