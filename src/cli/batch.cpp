#include "cli/batch.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include <unistd.h>

#include "analysis/measures.h"
#include "cli/front_end.h"
#include "cli/options.h"
#include "corpus/corpus_run.h"
#include "endless_run.h"
#include "error.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "platform/streamed_file.h"
#include "report/corpus_records.h"
#include "report/cuts.h"
#include "run.h"

namespace yammo {

namespace {

// Finds out, before any work, that every file the run writes can be written and takes nothing that
// must stay: not the input, not another of the run's files.
void check_targets(const batch_options& o, const std::string& output, bool cuts_only) {
    if (o.input == "-" && o.output.empty() && !cuts_only) {
        throw yammo_error("", "reading standard input, the output needs a name: give -o FILE, or -o - for "
                              "standard output");
    }
    if (!cuts_only && is_standard_output(output) && ::isatty(STDOUT_FILENO) != 0) {
        throw yammo_error("",
                          "standard output is a terminal, and audio written there is noise on the screen: "
                          "redirect it to a file (> out.wav) or a pipe (| play -t wav -)");
    }
    if (o.input != "-" && output != "-" && !cuts_only && same_file(o.input, output)) {
        throw yammo_error(output, "is the input file; the output must go elsewhere (see -o)");
    }
    if (!o.follow.empty() && !cuts_only && output != "-" && same_file(o.follow, output)) {
        throw yammo_error(output, "is --follow's recording; the output must go elsewhere (see -o)");
    }
    // The cuts' folder first, so that an output inside a folder still to be made can be examined there.
    const bool made_folder =
        !o.split.empty() && prepare_cut_folder(o.split, {{o.input, "the input"},
                                                         {o.follow, "--follow's recording"},
                                                         {output, "the output"},
                                                         {o.json, "--json's file"},
                                                         {o.labels, "--labels' file"},
                                                         {o.output_labels, "--output-labels' file"},
                                                         {o.report, "--report's file"}});
    try {
        if (o.endless) {
            examine_streamed_output(output);
        } else if (!cuts_only) {
            examine_output(output); // found out now, not after a long analysis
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
            if (!o.follow.empty() && same_file(o.follow, name)) {
                throw yammo_error(name, std::string("is --follow's recording; ") + records[i].first +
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
    } catch (const yammo_error&) {
        if (made_folder) {
            std::error_code ec;
            std::filesystem::remove(o.split, ec); // nothing is left of a run refused before it began
        }
        throw;
    }
}

// No recording of a corpus is also a file the run writes.
void check_corpus_targets(const std::vector<std::string>& recordings, const run_request& request) {
    const std::pair<const char*, const std::string*> written[] = {
        {"the output", &request.output_name},
        {"--json's file", &request.json_name},
        {"--output-labels' file", &request.output_labels_name}};
    for (const std::string& recording : recordings) {
        for (const auto& [role, name] : written) {
            if (!name->empty() && *name != "-" && same_file(recording, *name)) {
                throw yammo_error(*name,
                                  std::string("is one of the recordings; ") + role + " must go elsewhere");
            }
        }
        for (std::size_t s = 0; !request.labels_name.empty() && s < recordings.size(); ++s) {
            if (same_file(recording, numbered_name(request.labels_name, s))) {
                throw yammo_error(numbered_name(request.labels_name, s),
                                  "is one of the recordings; --labels must name another file");
            }
        }
    }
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
    const std::string output =
        cuts_only          ? ""
        : o.output.empty() ? default_output_name(o.input, format_named(o.format).value_or(output_format::wav))
                           : o.output;
    // With the audio or a record on standard output, the transcript goes to standard error.
    const bool to_standard_output = is_standard_output(output) || is_standard_output(o.json) ||
                                    is_standard_output(o.labels) || is_standard_output(o.output_labels) ||
                                    is_standard_output(o.report);
    std::ostream silent_stream(nullptr);
    std::ostream& out = o.quiet ? silent_stream : to_standard_output ? std::cerr : std::cout;
    bool listener_left = false; // the reader of an endless stream went away: a normal, silent end
    const int status = reporting_failure([&] {
        check_targets(o, output, cuts_only);
        const unsigned seed = o.seed.value_or(static_cast<unsigned>(std::time(nullptr)));
        run_request request;
        request.input_name = o.input;
        request.output_name = output;
        request.target_pairs =
            o.endless && !o.seconds_given ? INT64_MAX : std::llround(o.seconds * SAMPLE_RATE);
        request.endless = o.endless;
        request.realtime = o.realtime;
        request.use_pauses = o.pauses;
        request.draw = seeded_draws(seed);
        // An endless run's counter is for whoever watches standard error, wherever the audio goes.
        request.live_progress =
            !o.quiet && (o.endless ? ::isatty(STDERR_FILENO) == 1 : watched_at_a_terminal());
        request.seed = seed;
        request.exact = o.exact;
        request.format = format_for(output, format_named(o.format)).value_or(output_format::wav); // checked
        if (o.loudness || o.true_peak) {
            loudness_setting loudness;
            loudness.normalise = o.loudness.has_value();
            loudness.lufs = o.loudness.value_or(loudness.lufs);
            loudness.true_peak_db = o.true_peak.value_or(loudness.true_peak_db);
            request.loudness = loudness;
        }
        request.shape = {o.rate.value_or(SAMPLE_RATE), o.channels};
        request.room_tone = o.room_tone;
        request.level = o.level;
        request.fade_pairs = pairs_of_ms(o.fade_ms); // whole pairs, within the milliseconds asked
        request.split_dir = o.split;
        request.split_format = format_named(o.format).value_or(output_format::wav);
        request.edges.pad_pairs = pairs_of_ms(o.pad_ms);
        request.edges.follow_sibilants = o.edges;
        request.pitch = o.pitch == "f0" ? pitch_measure::f0 : pitch_measure::zc;
        request.classes = {o.classes, band_rule_named(o.bands).value_or(band_rule::equal)};
        request.follow_name = o.follow;
        request.min_word_ms = o.min_word_ms;
        request.recognise = o.recognise;
        request.model_dir = o.model;
        request.jobs = o.jobs;
        if (o.grammar == "words") {
            request.word_order = o.order; // the words' chain in place of the classes' memory
        } else {
            request.chain = {o.order, o.weighted};
        }
        request.max_word_ms = o.max_word_ms;
        request.json_name = o.json;
        request.labels_name = o.labels;
        request.output_labels_name = o.output_labels;
        request.report_name = o.report;
        request.index_dir = o.index;
        request.index_only = o.index_only;
        if (o.threshold) {
            request.threshold = *o.threshold;
            request.summary = true;
        }
        std::int64_t pairs = 0;
        // Several recordings, a folder or an index make a corpus; one recording alone is a run of its own.
        const bool corpus = o.inputs.size() > 1 || !o.index.empty() ||
                            (o.input != "-" && std::filesystem::is_directory(o.input));
        if (corpus) {
            const std::vector<std::string> recordings = corpus_recordings(o.inputs, out);
            check_corpus_targets(recordings, request);
            pairs = run_corpus_job(request, recordings, out);
            if (o.index_only) {
                out << "kept the analysis of " << recordings.size() << " in " << o.index << '\n'
                    << std::flush;
                return;
            }
        } else {
            try {
                pairs = run_job(request, out);
            } catch (const listener_gone&) {
                listener_left = true;
                return;
            }
        }
        if (cuts_only) {
            out << "wrote the cuts and their index.csv to " << o.split << '\n' << std::flush;
        } else {
            out << "wrote " << output << ": " << std::fixed << std::setprecision(2) << seconds_of(pairs)
                << " s, seed " << seed << '\n'
                << std::flush;
        }
    });
    if (status != 0 || listener_left) {
        return status;
    }
    return standard_output_written() ? 0 : 1;
}

} // namespace yammo
