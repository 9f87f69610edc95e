#include "cli/batch.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "analysis/measures.h"
#include "cli/front_end.h"
#include "cli/options.h"
#include "error.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "report/cuts.h"
#include "run.h"

namespace yammo {

namespace {

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) {
        return true;
    }
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec) && !ec;
}

} // namespace

int run_batch(int argc, const char* const* argv) {
    const auto parsed = parse_options(argc, argv, std::cout, std::cerr);
    if (const int* status = std::get_if<int>(&parsed)) {
        return *status;
    }
    const auto& o = std::get<batch_options>(parsed);
    // Cutting alone (--split with -s 0 and no -o) leaves no empty output file beside the input.
    const bool cuts_only = !o.split.empty() && o.seconds == 0 && o.output.empty();
    const std::string output = cuts_only ? "" : o.output.empty() ? default_output_name(o.input) : o.output;
    // With the audio or a record on standard output, the transcript goes to standard error.
    const bool to_standard_output =
        output == "-" || o.json == "-" || o.labels == "-" || o.output_labels == "-" || o.report == "-";
    std::ostream silent_stream(nullptr);
    std::ostream& out = o.quiet ? silent_stream : to_standard_output ? std::cerr : std::cout;
    const int status = reporting_failure([&] {
        if (o.input == "-" && o.output.empty() && !cuts_only) {
            throw yammo_error("",
                              "reading standard input, the output needs a name: give -o FILE, or -o - for "
                              "standard output");
        }
        if (o.input != "-" && output != "-" && !cuts_only && same_file(o.input, output)) {
            throw yammo_error(output, "is the input file; the output must go elsewhere (see -o)");
        }
        if (!cuts_only) {
            examine_output(output); // found out now, not after a long analysis
        }
        if (!o.split.empty()) {
            make_cut_folder(o.split); // now, so that a folder that cannot be is found before the analysis
        }
        // Every record goes to a file of its own, and none over the input or the output.
        const std::pair<const char*, const std::string*> records[] = {{"--json", &o.json},
                                                                      {"--labels", &o.labels},
                                                                      {"--output-labels", &o.output_labels},
                                                                      {"--report", &o.report}};
        for (std::size_t i = 0; i < std::size(records); ++i) {
            const std::string& name = *records[i].second;
            if (name.empty()) {
                continue;
            }
            if (name == "-" && output == "-") {
                throw yammo_error(name, std::string("is the output already; ") + records[i].first +
                                            " must name another");
            }
            if ((o.input != "-" && same_file(o.input, name)) || (!cuts_only && same_file(output, name))) {
                throw yammo_error(name, std::string("is the input or the output file; ") + records[i].first +
                                            " must name another");
            }
            examine_output(name);
            for (std::size_t j = 0; j < i; ++j) {
                if (!records[j].second->empty() && same_file(*records[j].second, name)) {
                    throw yammo_error(name, std::string("is named twice, by ") + records[j].first + " and " +
                                                records[i].first);
                }
            }
        }
        const unsigned seed = o.seed.value_or(static_cast<unsigned>(std::time(nullptr)));
        run_request request;
        request.input_name = o.input;
        request.output_name = output;
        request.target_pairs = std::llround(o.seconds * SAMPLE_RATE);
        request.use_pauses = o.pauses;
        request.draw = seeded_draws(seed);
        request.live_progress = !o.quiet && watched_at_a_terminal();
        request.seed = seed;
        request.exact = o.exact;
        request.format = format_for(output, format_named(o.format));
        request.fade_pairs = o.fade_ms * SAMPLE_RATE / 1000; // whole pairs, within the milliseconds asked
        request.split_dir = o.split;
        request.split_format = format_named(o.format).value_or(output_format::wav);
        request.edges.pad_pairs = o.pad_ms * SAMPLE_RATE / 1000;
        request.edges.follow_sibilants = o.edges;
        request.min_word_ms = o.min_word_ms;
        request.max_word_ms = o.max_word_ms;
        request.json_name = o.json;
        request.labels_name = o.labels;
        request.output_labels_name = o.output_labels;
        request.report_name = o.report;
        if (o.threshold) {
            request.threshold = *o.threshold;
            request.summary = true;
        }
        const std::int64_t pairs = run_job(request, out);
        if (cuts_only) {
            out << "wrote the cuts and their index.csv to " << o.split << '\n' << std::flush;
        } else {
            out << "wrote " << output << ": " << std::fixed << std::setprecision(2)
                << static_cast<double>(pairs) / SAMPLE_RATE << " s, seed " << seed << '\n'
                << std::flush;
        }
    });
    if (status != 0) {
        return status;
    }
    return standard_output_written() ? 0 : 1;
}

} // namespace yammo
