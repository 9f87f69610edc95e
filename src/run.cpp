/*
 * Carries a run over one recording from reading to the written files. run_job reads and analyses
 * the recording, makes a corpus of it, plans an output from that, and then saves the output, the
 * cuts and the records; an endless run branches off after the analysis and streams instead. The
 * steps share the caller's run, pool and made, which earlier steps fill and later ones read, so
 * their order matters. Saving sends the pairs through a chain of optional stages into the file.
 */
#include "run.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "analyse_recording.h"
#include "analysis/pitch_classes.h"
#include "audio/output_file.h"
#include "audio/recording_format.h"
#include "audio/shape_conversion.h"
#include "audio/source.h"
#include "corpus_generation.h"
#include "endless_run.h"
#include "error.h"
#include "findings.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "report/cuts.h"
#include "report/kept_warnings.h"
#include "report/run_record.h"
#include "run_checks.h"
#include "say_run.h"
#include "synthesis/follow.h"
#include "synthesis/room_tone_fill.h"
#include "synthesis/word_levels.h"

namespace yammo {

// With no edge settings given, the run's edges are left as they are.
void find_cut_edges(run_objects& run, const run_request& request) {
    if (!request.edges.any()) {
        return;
    }
    find_word_edges(run.input, run.words, request.edges, run.edges);
}

void perform_analysis(run_objects& run, const run_request& request, run_observer& observer) {
    std::ostream& out = observer.transcript();
    {
        // The counter lives only in this block, so it is gone before the summary is written to the
        // transcript.
        const std::unique_ptr<step_counter> counter = observer.progress("analysing", request.live_progress);
        analyse_and_measure(run, request, out, counter.get());
    }
    if (request.summary) {
        print_summary(run.found, out);
    }
    warn_of_degenerate_analysis(run.found, request.input_name, observer.as_warn_fn());
    check_analysis(run.found, {request.input_name}, observer.as_warn_fn());
}

// Gives the sentences of a second recording, for the output to follow. That recording is read and
// analysed with the request's own settings, but into a run of its own, which is dropped on return;
// only the sentences remain.
std::vector<std::string> followed_sentences(const run_request& request, run_observer& observer) {
    run_objects other;
    const source_info file = read_recording_pairs(request.follow_name, other.input,
                                                  {request.jobs, {}, analysed_at_own_rate(request)});
    // The second recording's reading warnings are passed on, although its transcript is not.
    for (const std::string& warning : file.warnings) {
        observer.warn(warning);
    }
    // A stream without a buffer discards what is written to it, so this analysis does not mix its
    // text into the transcript of the main one.
    std::ostream quiet(nullptr);
    analyse_recording(other, request, quiet);
    // Without a word there are no sentences to follow, so the run ends with an error that names
    // this file.
    if (other.words.empty()) {
        throw yammo_error(request.follow_name, "has no word to follow");
    }
    return sentences_of(other.words, other.pauses, other.enough_pauses);
}

analysis_record analysis_record_of(const run_objects& run, const run_request& request) {
    analysis_record a;
    a.name = request.input_name;
    a.pairs = run.input.length_at_44100();
    // A pointer into the run, which therefore has to outlive the record.
    a.audio = &run.input;
    a.words = run.words;
    a.edges = run.edges;
    a.pauses = run.pauses;
    a.voiced = run.voiced;
    a.class_from = run.class_from;
    a.word_texts = run.word_texts;
    a.word_confidences = run.word_confidences;
    a.enough_pauses = run.enough_pauses;
    a.found = run.found;
    a.tone = run.tone;
    return a;
}

// Writes the planned output to its file or to standard output, through the stages that the request
// asks for.
void save_output(const render_source& from, const run_request& request, run_observer& observer) {
    std::ostream& out = observer.transcript();
    out << "Saving ." << format_name(request.format) << " file..." << std::flush;
    // The stages every pair passes on its way out, each only when asked for: the words' levels, the
    // room tone in the gaps, the file's rate and channels, then (below) the loudness and its limiter,
    // all in floating point until the file makes them its samples. With no gain after it, the rate and
    // channels are converted in 16-bit steps, as such a file has always been written.
    const std::vector<double> level_gains =
        request.level ? word_level_gains(from.stretches, from.pieces) : std::vector<double>();
    const output_shape shape = file_shape(request.format, request.shape);
    const shape_values values = request.loudness ? shape_values::exact : shape_values::rounded;
    // The stages are built from the last to the first, since each needs the sink it writes to; the
    // pairs go the other way, through level, fill and shaped to the sink. All are made anew in
    // each call, so none carries state from one rendering to the next.
    const auto render = [&](pair_sink& sink) {
        shape_conversion shaped(shape, values, sink, request.output_name);
        std::optional<room_tone_fill> fill;
        if (request.room_tone) {
            fill.emplace(from.stretches, from.tone_source, from.tone, shaped);
        }
        // Without a fill, the level stage, or the render itself, writes straight to the
        // conversion.
        pair_sink& after_level = fill ? static_cast<pair_sink&>(*fill) : shaped;
        std::optional<level_stage> level;
        if (request.level) {
            level.emplace(from.pieces, level_gains, after_level);
        }
        render_output(from.stretches, from.output, level ? static_cast<pair_sink&>(*level) : after_level);
        // The fill is finished before the conversion, because whatever it still holds has to pass
        // through shaped; finishing shaped first would leave those pairs behind.
        if (fill) {
            fill->finish();
        }
        shaped.finish();
    };
    // Kept until the file is committed and the line ends with "done.", so that a warning does not
    // break into it.
    std::vector<std::string> warnings;
    {
        // Declared before the file, and so destroyed after it, because the file is given a
        // function made from this counter.
        const std::unique_ptr<step_counter> counter = observer.progress("saving", request.live_progress);
        const std::unique_ptr<output_file> file = open_output(
            request.format, request.output_name, request.shape, from.output.length, counter->as_function());
        if (request.loudness) {
            // Every pair goes through one gain and the limiter on its way out.
            warnings = write_at_loudness(render, *request.loudness, *file, shape);
        } else {
            // With no loudness asked for, the file is itself the end of the chain.
            render(*file);
        }
        // Reached only when everything has been written; an exception on the way skips it.
        file->commit();
    }
    out << "done.\n" << std::flush;
    for (const std::string& warning : warnings) {
        // A name of "-" means standard output, and the warning says so in words.
        observer.warn((request.output_name == "-" ? "standard output" : request.output_name) + ": " +
                      warning);
    }
}

// Does the whole job and returns the output's length in pairs, which is the planned length even
// when only cuts are written.
std::int64_t run_job(const run_request& request, run_observer& outer, run_objects& run, corpus& pool,
                     generated_output& made) {
    // Stands between the run and the caller's observer from here on, so that the warnings can be
    // listed in the records too.
    kept_warnings observer(outer); // for the report
    std::ostream& out = observer.transcript();
    // Named by what the file holds; a stream cannot be told before it is read, and keeps the line it had.
    const std::string format = recording_format_name(request.input_name);
    out << "reading in ." << (format.empty() ? "wav" : format) << " file..." << std::flush;
    source_info in_file;
    {
        const std::unique_ptr<step_counter> counter = observer.progress("reading", request.live_progress);
        in_file = read_recording_pairs(request.input_name, run.input,
                                       {request.jobs, counter->as_function(), analysed_at_own_rate(request)});
    }
    out << "done.\n";
    for (const std::string& warning : in_file.warnings) {
        observer.warn(warning);
    }

    // Done before the main analysis, so a recording with nothing to follow ends the run before
    // that work starts.
    if (!request.follow_name.empty()) {
        made.followed = followed_sentences(request, observer);
    }
    perform_analysis(run, request, observer);
    // A single recording is a corpus of one, held in memory.
    pool = pool_of_one(run, request.input_name);
    auto own_stretches = std::make_unique<sample_stretches>(run.input);
    // The pointer is moved into made on the next line, but the object stays where it is; this
    // reference is what calls prepare on it later.
    sample_stretches& stretches = *own_stretches;
    made.stretches = std::move(own_stretches);
    const analysis_record analysis = analysis_record_of(run, request);
    // An endless output has no finished plan, so this branch makes no records; problem_of turns
    // down the options that would ask for them.
    if (request.endless) {
        prepare_generation(pool, request, made, out); // planned sentence by sentence as it is written
        if (!request.split_dir.empty()) {
            // The cuts depend only on the analysis and the request, and are written first because
            // the stream may run until it is stopped.
            write_cuts({.analysis = analysis, .request = request});
        }
        return stream_output(run.input, pool, made, request, observer);
    }
    if (request.say.text.empty()) {
        generate_from_pool(pool, request, made, out);
    } else {
        say_from_pool(pool, request, made, observer);
    }
    // A recording at another rate: the stretches the output splices converted at once, on every thread.
    std::vector<std::pair<std::int64_t, std::int64_t>> spliced;
    for (const output_plan::splice& piece : made.output.splices) {
        // Silence takes nothing from the recording, and an empty splice has nothing to convert.
        if (!piece.silence && piece.count > 0) {
            spliced.emplace_back(piece.from, piece.count);
        }
    }
    stretches.prepare(spliced);

    const std::vector<std::string> said = texts_of_pieces(run.word_texts, made.log.pieces);
    // Taken before the output is saved, so the records list the warnings of reading, analysis and
    // generation.
    const std::vector<std::string> warned = observer.warnings();
    // Most of its fields point at locals here or into made, so the record must not be kept beyond
    // this call. A null said marks a run without a text, for which the report's table of takes is
    // left empty.
    const run_record record{.analysis = analysis,
                            .request = request,
                            .classes = &made.classes,
                            .log = &made.log,
                            .output_pairs = made.output.length,
                            .file_sample_rate = in_file.sample_rate,
                            .file_channels = in_file.channels,
                            .piece_texts = &said,
                            .warnings = &warned,
                            .said = request.say.text.empty() ? nullptr : &made.said};
    // Made before anything is saved but written last: if making them throws, neither the output
    // nor the cuts have been started.
    const std::vector<record_file> records = make_records(record);
    if (!request.output_name.empty()) { // none when only the cuts are wanted
        save_output(rendered_from(made), request, observer);
    }
    if (!request.split_dir.empty()) {
        write_cuts(record);
    }
    write_records(records);
    return made.output.length;
}

} // namespace yammo
