#pragma once

#include <functional>
#include <string>

#include <sys/types.h>
#include <vector>

namespace yammo {

struct program_result {
    int status = -1; // exit status, or -1 when killed by a signal
    std::string out;
    std::string err;
};

// Runs the built yammo in `dir` with `input` on standard input and no controlling terminal,
// as a script or CI would.
// Starts yammo in `dir` with its output thrown away and no terminal; returns its process id.
pid_t start_yammo(const std::string& dir, const std::vector<std::string>& args);

// In a child process: becomes yammo, run in `dir`.
[[noreturn]] void exec_yammo(const std::string& dir, const std::vector<std::string>& args);

// `in_child`, when given, runs in the child just before yammo starts (to change its user, say).
// For run_yammo's `in_child`: caps the program's address space at `bytes`, so that a run that would
// hold what it should not fails instead.
std::function<void()> with_memory_limit(std::size_t bytes);

program_result run_yammo(const std::string& dir, const std::string& input,
                         const std::vector<std::string>& args = {},
                         const std::function<void()>& in_child = {});

} // namespace yammo
