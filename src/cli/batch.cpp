#include "cli/batch.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "analysis/aubio_library.h"
#include "analysis/measures.h"
#include "analysis/recogniser.h"
#include "cli/file_names.h"
#include "cli/front_end.h"
#include "cli/options.h"
#include "cli/output_clashes.h"
#include "cli/run_request_of.h"
#include "cli/terminal_observer.h"
#include "corpus_records.h"
#include "corpus_run.h"
#include "endless_run.h"
#include "error.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "platform/stop_signals.h"
#include "platform/streamed_file.h"
#include "report/cuts.h"
#include "run.h"
#include "run_engine.h"
#include "synthesis/draws.h"

namespace yammo {

namespace {

// A sentence once begun is finished, so an output runs past -s by the rest of its last one. The recipe's
// transcript (a fixed threshold) stays as it was.
void tell_overrun(const batch_options& o, std::int64_t pairs, std::ostream& out) {
    const std::int64_t past = pairs - std::llround(o.seconds * SAMPLE_RATE);
    if (o.exact || o.endless || past <= 0 || !o.say.empty() || !o.script.empty() ||
        (!o.threshold.value_or(batch_threshold).automatic && !o.max_sentence)) {
        return;
    }
    const bool plain_number = o.seconds_text.empty() || o.seconds_text.find(':') == std::string::npos;
    std::ostringstream asked;
    asked << std::setprecision(12) << o.seconds;
    out << "the last sentence ran " << std::fixed << std::setprecision(2) << seconds_of(past)
        << " s past the " << (plain_number ? asked.str() + " s" : o.seconds_text)
        << " asked; --exact cuts it there\n";
}

// The sentences of a --script file, read before any recording is.
std::string script_text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        if (std::filesystem::is_directory(name)) {
            throw yammo_error(name, "is a folder, not a script of sentences");
        }
        throw yammo_error(name, in ? "holds no sentence" : "cannot be read");
    }
    return text.str();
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
    const std::string output = cuts_only ? "" : output_name(o);
    // With the audio or a record on standard output, the transcript goes to standard error.
    const bool to_standard_output = is_standard_output(output) || is_standard_output(o.json) ||
                                    is_standard_output(o.labels) || is_standard_output(o.output_labels) ||
                                    is_standard_output(o.report);
    std::ostream silent_stream(nullptr);
    std::ostream& out = o.quiet ? silent_stream : to_standard_output ? std::cerr : std::cout;
    bool listener_left = false; // the reader of an endless stream went away: a normal, silent end
    std::size_t skipped = 0;    // recordings of a corpus left out with --keep-going
    // A reader of the transcript alone that leaves early (| head -n1) takes none of the files with it.
    std::optional<closed_pipe_fails_writes> transcript_reader;
    if (!to_standard_output) {
        transcript_reader.emplace();
    }
    const int status = reporting_failure([&] {
        // Several recordings, a folder or an index make a corpus; one recording alone is a run of its own.
        const bool corpus = o.inputs.size() > 1 || !o.index.empty() ||
                            (o.input != "-" && std::filesystem::is_directory(o.input));
        const std::vector<std::string> recordings =
            corpus ? corpus_recordings(o.inputs, out) : std::vector<std::string>{};
        check_targets(o, output, cuts_only, corpus ? &recordings : nullptr);
        if (o.recognise) {
            check_speech_model(o.model); // a damaged model is found before any recording is read
        }
        if (o.pitch == "f0" || !o.say.empty() || !o.script.empty()) {
            aubio(); // and so is a missing library
        }
        const unsigned seed = o.seed ? *o.seed : fresh_seed();
        // An endless run's counter is for whoever watches standard error, wherever the audio goes.
        const bool live_progress =
            !o.quiet && (o.endless ? ::isatty(STDERR_FILENO) == 1 : watched_at_a_terminal());
        run_request request = request_of(o, output, seed, live_progress);
        if (!o.script.empty()) {
            request.say.text = script_text(o.script);
        }
        terminal_observer seen(out, !o.quiet);
        if (o.edges) {
            seen.warn(edges_ignored_text);
        }
        run_engine engine(request, seen);
        std::int64_t pairs = 0;
        if (corpus) {
            const corpus_outcome done = engine.run_corpus(recordings);
            pairs = done.pairs;
            skipped = done.skipped;
            if (o.index_only) {
                out << "kept the analysis of " << recordings.size() - skipped << " in " << o.index << '\n'
                    << std::flush;
                return;
            }
            if (!o.labels.empty()) { // names the user never wrote
                out << "wrote " << (recordings.size() == 1 ? "the label track " : "the label tracks ")
                    << numbered_name(o.labels, 0);
                if (recordings.size() > 1) {
                    out << " to " << numbered_name(o.labels, recordings.size() - 1) << ", one per recording";
                }
                out << '\n';
            }
        } else {
            try {
                pairs = engine.run_one();
            } catch (const listener_gone&) {
                listener_left = true;
                return;
            }
        }
        if (cuts_only) {
            out << "wrote the cuts and their index.csv to " << o.split << '\n' << std::flush;
        } else {
            out << "wrote " << output << ": " << std::fixed << std::setprecision(2) << seconds_of(pairs)
                << " s, seed " << seed << '\n';
            tell_overrun(o, pairs, out);
            out << std::flush;
        }
    });
    if (status != 0 || listener_left) {
        return status;
    }
    if (!standard_output_written()) {
        return 1;
    }
    return skipped > 0 ? skipped_recordings_status : 0;
}

} // namespace yammo
