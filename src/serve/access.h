#pragma once

#include <string>
#include <string_view>

namespace yammo {

// What the workbench answers to, and nothing else: a fixed set of paths, each for its own methods, and
// only with the token it printed. Every other request is turned away before anything reads or changes.
//
//     const access_answer a = admit("GET", req.target, req.get_header_value(token_header), token);
//     if (a.status != 0) { reply a.status; }
enum class workbench_route { page, report, analysis, status, settings, save, input_audio, output_audio };

struct access_answer {
    int status = 0; // 0: let through to `route`; otherwise the 4xx to answer with
    workbench_route route = workbench_route::page;
    std::string reason; // for the answer's body, when turned away
};

// Where a request may carry its token, other than the query's `token=`.
inline constexpr const char* token_header = "X-Yammo-Token";

// 128 random bits from the kernel, as 32 lower-case hex digits.
std::string fresh_token();

// Whether `method` on the request target `target`, exactly as it came (path and query, neither decoded),
// may go through with `header_token` (the header's, empty when none) against `token`. The path is
// matched as typed: "/../", "//", an absolute URL or a percent-encoded letter names no route.
access_answer admit(std::string_view method, std::string_view target, std::string_view header_token,
                    const std::string& token);

} // namespace yammo
