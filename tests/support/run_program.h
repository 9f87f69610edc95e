#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace yammo {

struct program_result {
    int status = -1; // exit status, or -1 when killed by a signal
    std::string out;
    std::string err;
    // The most memory it held at once (wait4's peak resident set). The kernel carries a peak across
    // exec, so this counts what the test process held when it forked, too: keep that small.
    std::size_t peak_bytes = 0;
};

// Runs the built yammo in `dir` with `input` on standard input and no controlling terminal,
// as a script or CI would.
// Starts yammo in `dir` with its output thrown away and no terminal; returns its process id.
pid_t start_yammo(const std::string& dir, const std::vector<std::string>& args);

// In a child process: becomes yammo, run in `dir`.
[[noreturn]] void exec_yammo(const std::string& dir, const std::vector<std::string>& args);

// A bound on a child's peak memory, `bytes`; none (the largest size) under the address sanitizer,
// whose shadow memory and quarantine say nothing of what the program itself holds.
std::size_t memory_bound(std::size_t bytes);

// `in_child`, when given, runs in the child just before yammo starts (to change its user, say).
// `stop_above`, when given, is a memory bound: a run that passes it is killed (status -1), so that one
// holding what it should not fails the test rather than filling the machine.
program_result run_yammo(const std::string& dir, const std::string& input,
                         const std::vector<std::string>& args = {},
                         const std::function<void()>& in_child = {}, std::size_t stop_above = 0);

} // namespace yammo
