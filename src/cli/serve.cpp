#include "cli/serve.h"

#include <iostream>
#include <sstream>

#include "analysis/adaptive_segmentation.h"
#include "analysis/aubio_library.h"
#include "analysis/recogniser.h"
#include "cli/front_end.h"
#include "cli/output_clashes.h"
#include "cli/run_request_of.h"
#include "cli/serve_options.h"
#include "cli/terminal_observer.h"
#include "error.h"
#include "platform/parallel_for.h"
#include "platform/stop_signals.h"
#include "report/workbench_page.h"
#include "serve/access.h"
#include "serve/workbench.h"
#include "serve/workbench_server.h"
#include "synthesis/draws.h"

namespace yammo {

namespace {

workbench_controls controls_of(const batch_options& o) {
    workbench_controls c;
    c.input = o.input;
    const threshold_setting t = o.threshold.value_or(batch_threshold);
    c.automatic = t.automatic;
    c.threshold = t.bound;
    c.pad_ms = o.pad_ms.value_or(t.automatic && !o.recognise ? auto_margin_ms : 0);
    c.min_word_ms = o.min_word_ms;
    c.max_word_ms = o.max_word_ms;
    c.classes = o.classes;
    c.word_grammar = o.grammar == "words";
    c.recognised = o.recognise;
    c.seed = o.seed.value_or(0);
    c.saved_names = {output_name(o), o.json, o.labels};
    return c;
}

} // namespace

int run_serve(int argc, const char* const* argv) {
    const auto command = serve_command_of(argc, argv);
    if (const std::string* why = std::get_if<std::string>(&command)) {
        std::cerr << "yammo: " << *why << "\nRun with --help for more information.\n";
        return 2;
    }
    serve_command c = std::get<serve_command>(command);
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
        const auto options_with =
            [args = c.args](const setting_changes& changes) -> std::variant<batch_options, std::string> {
            auto changed = workbench_options(args_with(args, changes));
            if (batch_options* b = std::get_if<batch_options>(&changed)) {
                name_saved_files(*b);
            }
            return changed;
        };
        const request_maker make_request =
            [options_with](const setting_changes& changes) -> std::variant<run_request, std::string> {
            auto changed = options_with(changes);
            if (const std::string* why = std::get_if<std::string>(&changed)) {
                return *why;
            }
            const batch_options& b = std::get<batch_options>(changed);
            return request_of(b, output_name(b), *b.seed, false);
        };
        const page_maker make_page = [options_with](const std::string& token,
                                                    const setting_changes& changes) {
            auto changed = options_with(changes);
            const batch_options* b = std::get_if<batch_options>(&changed);
            return b != nullptr ? workbench_page(controls_of(*b), token) : std::string();
        };

        std::ostream silent(nullptr);
        std::ostream& out = o.quiet ? silent : std::cout;
        terminal_observer seen(out, !o.quiet);
        use_threads(o.jobs);
        const std::string token = fresh_token();
        const run_request request = request_of(o, output, *o.seed, false);
        out << "reading " << o.input << "..." << std::flush;
        workbench bench(request, "audio/input?token=" + token, seen);
        out << "done.\n" << std::flush;
        bench.apply(request);
        for (const std::string& warning : bench.view()->warnings) {
            seen.warn(warning);
        }
        stop_on_signals stop;
        workbench_server server(bench, make_request, make_page, {.port = c.port, .token = token});
        out << bench.view()->words << " words, " << bench.view()->pauses << " pauses; the workbench is at\n";
        // The address even with -q: without it the workbench cannot be reached.
        std::cout << server.address() << '\n' << std::flush;
        out << "(Ctrl-C stops it)\n" << std::flush;
        server.run();
        out << "stopped.\n" << std::flush;
    });
}

} // namespace yammo
