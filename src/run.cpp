#include "run.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "analysis/pitch_classes.h"
#include "audio/output_file.h"
#include "audio/recording_format.h"
#include "audio/shape_conversion.h"
#include "audio/source.h"
#include "endless_run.h"
#include "error.h"
#include "findings.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "report/cuts.h"
#include "report/run_record.h"
#include "run_checks.h"
#include "synthesis/follow.h"
#include "synthesis/room_tone_fill.h"
#include "synthesis/word_levels.h"

namespace yammo {

void find_cut_edges(run_objects& run, const run_request& request) {
    if (!request.edges.any()) {
        return;
    }
    edge_setting how = request.edges;
    if (how.follow_sibilants) {
        // The recording's own floor, which hiss and hum reach too: the speech band's, measured for the
        // adaptive threshold, leaves them out and would take a hiss for a sibilant.
        how.noise_floor = std::max(raw_noise_floor(run.input), run.measured_levels.noise_floor);
    }
    find_word_edges(run.input, run.words, how, run.edges);
}

void perform_phases(run_objects& run, const run_request& request, run_observer& observer) {
    std::ostream& out = observer.transcript();
    {
        const std::unique_ptr<step_counter> counter = observer.progress("analysing", request.live_progress);
        analyse_recording(run, request, out, counter.get());
    }
    run.found = what_was_found(run, request);
    if (request.summary) {
        print_summary(run.found, out);
    }
    warn_of_degenerate_analysis(run.found, request.input_name, observer.as_warn_fn());
    const std::vector<std::string> names{request.input_name};
    check_analysis(run.found, names, observer.as_warn_fn());

    find_cut_edges(run, request);

    if (request.room_tone) {
        run.tone = find_room_tone(run.input);
    }

    build_grammar(run.words, run.classes, out, request.classes.count, request.sentences);
    if (!request.chain.plain()) {
        build_chain(run.words, request.chain, run.classes.memory, request.sentences.pause_pairs);
    }
    print_grammar(run.classes, out);

    compile_word_lists(run.words, run.class_words, out);
    if (request.word_order) {
        run.spoken =
            build_word_chain(run.words, run.word_texts, *request.word_order, request.sentences.most_words);
    }
    if (!request.follow_name.empty()) {
        run.followed = sentences_to_follow(run.followed, run.class_words, request, names);
    }
    if (request.endless) {
        return; // planned sentence by sentence as the output is written
    }
    const generation_plan plan = generation_plan_of(run, request);
    // A WAV file's sizes are 32-bit: planning stops once the output passes what one can hold.
    const std::int64_t largest = request.format == output_format::wav ? wav_max_pairs : -1;
    plan_sentences(run.input, run.window, run.output, run.classes, run.class_words, run.pauses, plan,
                   run.sentence, request.draw, out, &run.log, largest);
    check_output_fits(run.output, request);
}

generation_plan generation_plan_of(const run_objects& run, const run_request& request) {
    generation_plan plan{request.target_pairs, request.use_pauses && run.enough_pauses,
                         request.fade_pairs,   request.exact,
                         &run.words,           &run.edges};
    if (!request.follow_name.empty()) {
        plan.followed = &run.followed;
    }
    if (request.recognise) {
        plan.texts = &run.word_texts;
    }
    if (request.word_order) {
        plan.word_walk = [&run](const draw_fn& draw) { return walk_words(run.spoken, draw); };
    }
    return plan;
}

std::vector<std::string> followed_sentences(const run_request& request, run_observer& observer) {
    run_objects other;
    const source_info file = read_recording_pairs(request.follow_name, other.input, {request.jobs});
    for (const std::string& warning : file.warnings) {
        observer.warn(warning);
    }
    std::ostream quiet(nullptr);
    analyse_recording(other, request, quiet);
    if (other.words.empty()) {
        throw yammo_error(request.follow_name, "has no word to follow");
    }
    return sentences_of(other.words, other.pauses, other.enough_pauses);
}

analysis_record analysis_record_of(const run_objects& run, const run_request& request) {
    analysis_record a;
    a.name = request.input_name;
    a.pairs = run.input.getLength();
    a.audio = &run.input;
    a.words = run.words;
    a.edges = run.edges;
    a.pauses = run.pauses;
    a.voiced = run.voiced;
    a.class_from = run.class_from;
    a.word_texts = run.word_texts;
    a.enough_pauses = run.enough_pauses;
    a.found = run.found;
    a.tone = run.tone;
    return a;
}

void save_output(const run_objects& run, const run_request& request, run_observer& observer) {
    std::ostream& out = observer.transcript();
    out << "Saving ." << format_name(request.format) << " file..." << std::flush;
    // The stages every pair passes on its way out, each only when asked for: the words' levels, the
    // room tone in the gaps, the file's rate and channels, then (below) the loudness and its limiter,
    // all in floating point until the file makes them its samples. With no gain after it, the rate and
    // channels are converted in 16-bit steps, as such a file has always been written.
    const std::vector<double> level_gains =
        request.level ? word_level_gains(run.input, run.log.pieces) : std::vector<double>();
    const output_shape shape = file_shape(request.format, request.shape);
    const shape_values values = request.loudness ? shape_values::exact : shape_values::rounded;
    const auto render = [&](pair_sink& sink) {
        shape_conversion shaped(shape, values, sink, request.output_name);
        std::optional<room_tone_fill> fill;
        if (request.room_tone) {
            fill.emplace(run.input, run.tone, shaped);
        }
        pair_sink& after_level = fill ? static_cast<pair_sink&>(*fill) : shaped;
        std::optional<level_stage> level;
        if (request.level) {
            level.emplace(run.log.pieces, level_gains, after_level);
        }
        render_output(run.input, run.output, level ? static_cast<pair_sink&>(*level) : after_level);
        if (fill) {
            fill->finish();
        }
        shaped.finish();
    };
    std::vector<std::string> warnings;
    {
        const std::unique_ptr<step_counter> counter = observer.progress("saving", request.live_progress);
        const std::unique_ptr<output_file> file = open_output(
            request.format, request.output_name, request.shape, run.output.length, counter->as_function());
        if (request.loudness) {
            // Every pair goes through one gain and the limiter on its way out.
            warnings = write_at_loudness(render, *request.loudness, *file, shape);
        } else {
            render(*file);
        }
        file->commit();
    }
    out << "done.\n" << std::flush;
    for (const std::string& warning : warnings) {
        observer.warn((request.output_name == "-" ? "standard output" : request.output_name) + ": " +
                      warning);
    }
}

std::int64_t run_job(const run_request& request, run_observer& observer) {
    std::ostream& out = observer.transcript();
    // Named by what the file holds; a stream cannot be told before it is read, and keeps the line it had.
    const std::string format = recording_format_name(request.input_name);
    out << "reading in ." << (format.empty() ? "wav" : format) << " file..." << std::flush;
    run_objects run;
    source_info in_file;
    {
        const std::unique_ptr<step_counter> counter = observer.progress("reading", request.live_progress);
        in_file = read_recording_pairs(request.input_name, run.input, {request.jobs, counter->as_function()});
    }
    out << "done.\n";
    for (const std::string& warning : in_file.warnings) {
        observer.warn(warning);
    }

    if (!request.follow_name.empty()) {
        run.followed = followed_sentences(request, observer);
    }
    perform_phases(run, request, observer);
    const analysis_record analysis = analysis_record_of(run, request);
    if (request.endless) {
        if (!request.split_dir.empty()) {
            write_cuts({.analysis = analysis, .request = request});
        }
        return stream_output(run, request, observer);
    }

    const std::int64_t pairs = run.output.length;
    const std::vector<std::string> said = texts_of_pieces(run.word_texts, run.log.pieces);
    const run_record record{.analysis = analysis,
                            .request = request,
                            .classes = &run.classes,
                            .log = &run.log,
                            .output_pairs = run.output.length,
                            .file_sample_rate = in_file.sample_rate,
                            .file_channels = in_file.channels,
                            .piece_texts = &said};
    const std::vector<record_file> records = make_records(record);
    if (!request.output_name.empty()) { // none when only the cuts are wanted
        save_output(run, request, observer);
    }
    if (!request.split_dir.empty()) {
        write_cuts(record);
    }
    write_records(records);
    return pairs;
}

} // namespace yammo
