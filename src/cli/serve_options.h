#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "serve/workbench_server.h"

namespace yammo {

// `yammo serve [--port N] [OPTIONS] INPUT`: the port, and the batch options as typed, to be parsed as a
// batch run's are.
struct serve_command {
    int port = 0; // 0: a free one
    std::vector<std::string> args;
};

// The command, from the arguments after "serve"; or the usage error's text.
std::variant<serve_command, std::string> serve_command_of(int argc, const char* const* argv);

// `args` with each changed option in place of what they said of it (all its spellings: --pad 30,
// --pad=30, and -t 1500 or -t1500 for the threshold), as one "--name=value" each; an empty value
// leaves the option out, at its default.
std::vector<std::string> args_with(const std::vector<std::string>& args, const setting_changes& changes);

// The batch options of `args`, or the one line that says why they are not a workbench's: the parse's
// own usage error, or an option that writes or reads what the workbench does not (a stream, a corpus,
// --endless, --split, --report, --index).
std::variant<batch_options, std::string> workbench_options(const std::vector<std::string>& args);

// The workbench's requests and pages from the options `args` (a seed among them) with the page's
// changes made to them.
request_maker request_maker_of(const std::vector<std::string>& args);
page_maker page_maker_of(const std::vector<std::string>& args);

// Where the workbench saves: the output where a batch run would write it, and the JSON and labels
// beside it unless --json and --labels name them.
void name_saved_files(batch_options& o);

} // namespace yammo
