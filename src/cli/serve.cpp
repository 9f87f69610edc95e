#include "cli/serve.h"

#include <iostream>
#include <vector>

#include <malloc.h>

#include "analysis/aubio_library.h"
#include "analysis/recogniser.h"
#include "cli/front_end.h"
#include "cli/output_clashes.h"
#include "cli/serve_options.h"
#include "cli/terminal_observer.h"
#include "error.h"
#include "platform/parallel_for.h"
#include "platform/stop_signals.h"
#include "serve/access.h"
#include "serve/workbench.h"
#include "serve/workbench_server.h"
#include "synthesis/draws.h"

namespace yammo {

int run_serve(int argc, const char* const* argv) {
    // Every request's thread would keep an allocator arena of its own, each holding what a run freed
    // there: two arenas keep a workbench's memory flat over hundreds of runs (bench/serve).
    ::mallopt(M_ARENA_MAX, 2);
    const auto command = serve_command_of(argc, argv);
    if (const std::string* why = std::get_if<std::string>(&command)) {
        std::cerr << "yammo: " << *why << "\nRun with --help for more information.\n";
        return 2;
    }
    serve_command c = std::get<serve_command>(command);
    for (const std::string& a : c.args) {
        if (a == "-h" || a == "--help" || a == "--version") {
            std::cout
                << "yammo serve [--port N] [OPTIONS] INPUT: the workbench of one recording on 127.0.0.1, "
                   "on a free port or N, with the batch run's OPTIONS below\n\n";
            std::vector<const char*> argv_help{"yammo", a.c_str()};
            return std::get<int>(parse_options(2, argv_help.data(), std::cout, std::cerr));
        }
    }
    auto first = workbench_options(c.args);
    if (const std::string* why = std::get_if<std::string>(&first)) {
        std::cerr << "yammo: " << *why << "\nRun with --help for more information.\n";
        return 2;
    }
    return reporting_failure([&] {
        batch_options o = std::get<batch_options>(first);
        // One seed from the start, so that a change of anything else walks the same draws.
        if (!o.seed) {
            o.seed = fresh_seed();
            c.args.push_back("--seed=" + std::to_string(*o.seed));
        }
        name_saved_files(o);
        const std::string output = output_name(o);
        check_targets(o, output, false);
        if (o.recognise) {
            check_speech_model(o.model);
        }
        if (o.pitch == "f0") {
            aubio();
        }
        const request_maker make_request = request_maker_of(c.args);
        const page_maker make_page = page_maker_of(c.args);

        std::ostream silent(nullptr);
        std::ostream& out = o.quiet ? silent : std::cout;
        terminal_observer seen(out, !o.quiet);
        use_threads(o.jobs);
        const std::string token = fresh_token();
        const run_request request = std::get<run_request>(make_request({}));
        out << "reading " << o.input << "..." << std::flush;
        workbench bench(request, "audio/input?token=" + token, "audio/output?token=" + token, seen);
        out << "done.\n" << std::flush;
        // Bound before the first analysis, so that a port in use is told at once; requests wait until
        // it is done.
        // Each change's run on the terminal too, as a line and its warnings.
        const auto tell_run = [&out, &seen](const workbench_view& v) {
            out << "run " << v.version << ": " << v.words << " words, " << v.pauses << " pauses\n"
                << std::flush;
            for (const std::string& warning : v.warnings) {
                seen.warn(warning);
            }
        };
        server_settings on;
        on.port = c.port;
        on.token = token;
        on.ran = tell_run;
        workbench_server server(bench, make_request, make_page, on);
        bench.apply(request);
        for (const std::string& warning : bench.view()->warnings) {
            seen.warn(warning);
        }
        stop_on_signals stop;
        out << bench.view()->words << " words, " << bench.view()->pauses << " pauses; the workbench is at\n";
        // The address even with -q: without it the workbench cannot be reached.
        std::cout << server.address() << '\n' << std::flush;
        out << "(Ctrl-C stops it)\n" << std::flush;
        server.run();
        out << "stopped.\n" << std::flush;
    });
}

} // namespace yammo
