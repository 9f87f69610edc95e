/*
 * Decides whether a request may reach the workbench, and makes the token it must carry. admit
 * splits the target at its first question mark, takes the token from the header or else from the
 * query, and looks the path up in a fixed table. The token is tested before the path, so a request
 * without the right one gets 401 or 403 whether or not its path exists.
 */
#include "serve/access.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <sys/random.h>

#include "error.h"

namespace yammo {

namespace {

struct route_entry {
    std::string_view path;
    std::string_view method; // GET routes take HEAD too
    workbench_route route;
};

// The size has to equal the number of rows: a spare entry would have an empty path, which a target
// starting with a question mark would match.
constexpr std::array<route_entry, 8> routes{{
    {"/", "GET", workbench_route::page},
    {"/report", "GET", workbench_route::report},
    {"/api/analysis", "GET", workbench_route::analysis},
    {"/api/status", "GET", workbench_route::status},
    {"/api/settings", "POST", workbench_route::settings},
    {"/api/save", "POST", workbench_route::save},
    {"/audio/input", "GET", workbench_route::input_audio},
    {"/audio/output", "GET", workbench_route::output_audio},
}};

// The value of `token=` in a raw query, as typed; empty when there is none.
std::string_view query_token(std::string_view query) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (pair.starts_with("token=")) {
            // Six is the length of "token=". The first such pair wins: "a=1&token=xy&token=z"
            // gives "xy".
            return pair.substr(6);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return {};
}

// Compares every byte whatever the first difference, so that the time taken tells nothing of the token.
bool same_token(std::string_view given, const std::string& token) {
    // Also keeps the loop below within `given`. Tokens from fresh_token all have 32 digits, so the
    // length gives away nothing about their content.
    if (given.size() != token.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (std::size_t k = 0; k < token.size(); ++k) {
        // The exclusive or is zero just for equal bytes, and the or keeps each bit that ever
        // differed.
        differ |= static_cast<unsigned char>(given[k] ^ token[k]);
    }
    return differ == 0;
}

} // namespace

std::string fresh_token() {
    std::array<std::uint8_t, 16> bits{};
    std::size_t got = 0;
    while (got < bits.size()) {
        // The kernel may give fewer bytes than asked, so each call goes on after those already
        // there; a call cut short by a signal is made again.
        const ssize_t n = ::getrandom(bits.data() + got, bits.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw yammo_error("getrandom", "gave no random bits for the token");
        }
        got += static_cast<std::size_t>(n);
    }
    constexpr char hex[] = "0123456789abcdef";
    std::string token;
    for (const std::uint8_t b : bits) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

access_answer admit(std::string_view method, std::string_view target, std::string_view header_token,
                    const std::string& token) {
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query = question == std::string_view::npos ? "" : target.substr(question + 1);
    // A header token hides the query's: a wrong one in the header is refused even when the query
    // has the right one.
    const std::string_view given = header_token.empty() ? query_token(query) : header_token;
    if (given.empty()) {
        return {401, workbench_route::page, "the token is missing: open the address yammo serve printed"};
    }
    if (!same_token(given, token)) {
        return {403, workbench_route::page, "the token is wrong"};
    }
    for (const route_entry& r : routes) {
        if (path != r.path) {
            continue;
        }
        if (method == r.method || (r.method == "GET" && method == "HEAD")) {
            return {0, r.route, ""};
        }
        return {405, r.route, std::string(r.path) + " takes " + std::string(r.method) + " only"};
    }
    return {404, workbench_route::page, "no such page"};
}

} // namespace yammo
