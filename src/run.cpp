#include "run.h"

#include <iostream>

#include "analysis/adaptive_segmentation.h"
#include "analysis/pitch_classes.h"
#include "analysis/segmentation.h"
#include "audio/WavFileForIO.h"
#include "error.h"
#include "findings.h"
#include "platform/progress.h"
#include "platform/safe_file.h"
#include "report/cuts.h"
#include "report/run_record.h"

namespace yammo {

namespace {

// Says how far the output got and which length fits: with the same draws, a length of S seconds ends
// the output with the first sentence that reaches S, so the end of any sentence that fits will do.
std::string too_long_output(const output_plan& output) {
    std::int64_t fits = 0;
    for (std::size_t k = 0; k < output.ends.size(); ++k) {
        if (output.ends[k] <= wav_max_pairs) {
            fits = output.counted_ends[k] / SAMPLE_RATE; // the length test counts the pieces unwidened
        }
    }
    const std::string text = too_much_for_a_wav(output.length);
    return fits > 0 ? text + "; with the same seed, -s " + std::to_string(fits) + " fits, or use --exact"
                    : text + "; use --exact";
}

} // namespace

void analyse_recording(run_objects& run, const run_request& request, std::ostream& out) {
    silence_rule rule{request.threshold.bound};
    // The adaptive words and the splitting of long ones need every frame; the test of speech a few.
    if (request.threshold.automatic || request.max_word_ms.value_or(0) > 0) {
        measure_activity(run.input, run.activity);
    } else {
        sample_activity(run.input, run.activity);
    }
    const auto pairs_of_ms = [](int ms) {
        return static_cast<int>(static_cast<std::int64_t>(ms) * SAMPLE_RATE / 1000);
    };
    if (request.threshold.automatic) {
        listen_to_speech_band(run.input, run.band);
        run.measured_levels = estimate_levels(run.band, run.input.getLength());
        rule = {run.measured_levels.bound, &run.band, run.measured_levels.hysteresis};
        const word_limits limits{pairs_of_ms(request.min_word_ms.value_or(auto_min_word_ms)),
                                 pairs_of_ms(request.max_word_ms.value_or(auto_max_word_ms))};
        keep_first_pair(run.input, run.window);
        locate_words_by_activity(run.activity, run.input.getLength(), limits, run.words, run.pauses, out);
    } else {
        const double min_word = request.min_word_ms ? *request.min_word_ms / 1000.0 : min_word_seconds;
        locate_words_and_pauses(run.input, run.window, run.position, run.words, run.pauses, out,
                                request.live_progress, rule, min_word);
        if (request.max_word_ms.value_or(0) > 0) {
            const int shortest = static_cast<int>(min_word * SAMPLE_RATE); // no part shorter than a word
            split_long_words(run.activity, {shortest, pairs_of_ms(*request.max_word_ms)}, run.words);
        }
    }
    sort_pauses(run.pauses, run.enough_pauses, out);
    measure_words(run.input, run.window, run.words, out, rule);
    assign_classes(run.words);
    print_class_sequence(run.words, out);
}

void perform_phases(run_objects& run, const run_request& request, std::ostream& out, std::ostream& err) {
    analyse_recording(run, request, out);
    run.found = what_was_found(run, request);
    if (request.summary) {
        print_summary(run.found, out);
    }
    warn_of_degenerate_analysis(run.found, request.input_name, err);
    if (run.words.empty()) {
        throw yammo_error(request.input_name, no_word_reason(run.found));
    }

    if (request.edges.any()) {
        edge_setting how = request.edges;
        if (how.follow_sibilants) {
            // The recording's own floor, which hiss and hum reach too: the speech band's, measured for
            // the adaptive threshold, leaves them out and would take a hiss for a sibilant.
            how.noise_floor = std::max(raw_noise_floor(run.input), run.measured_levels.noise_floor);
        }
        find_word_edges(run.input, run.words, how, run.edges);
    }

    build_grammar(run.words, run.classes, out);
    print_grammar(run.classes, out);

    compile_word_lists(run.words, run.class_words, out);
    const generation_plan plan{request.target_pairs, request.use_pauses && run.enough_pauses,
                               request.fade_pairs,   request.exact,
                               &run.words,           &run.edges};
    // A WAV file's sizes are 32-bit: planning stops once the output passes what one can hold.
    const std::int64_t largest = request.format == output_format::wav ? wav_max_pairs : -1;
    plan_sentences(run.input, run.window, run.output, run.classes, run.class_words, run.pauses, plan,
                   run.sentence, request.draw, out, &run.log, largest);
    if (run.output.passed_largest) {
        throw yammo_error(request.output_name, too_long_output(run.output));
    }
}

std::int64_t run_job(const run_request& request, std::ostream& out) {
    out << "reading in .wav file..." << std::flush;
    WavFileForIO in_file;
    in_file.setPath(request.input_name);
    run_objects run;
    {
        live_counter counter(std::cerr, request.live_progress);
        in_file.read_pairs(run.input, counter.as_function());
    }
    out << "done.\n";
    for (const std::string& warning : in_file.get_warnings()) {
        std::cerr << "yammo: warning: " << warning << '\n';
    }

    perform_phases(run, request, out, std::cerr);

    const std::int64_t pairs = run.output.length;
    if (!request.output_name.empty()) { // none when only the cuts are wanted
        out << "Saving .wav file..." << std::flush;
        if (request.format == output_format::wav) {
            live_counter counter(std::cerr, request.live_progress);
            wav_writer writer(request.output_name, pairs, counter.as_function());
            render_output(run.input, run.output, writer);
            writer.commit();
        } else {
            compressed_encoder encoder(request.format, request.output_name);
            render_output(run.input, run.output, encoder);
            write_file_safely(request.output_name, encoder.finish());
        }
        out << "done.\n" << std::flush;
    }
    const run_record record{run, request, in_file.get_sample_rate(), in_file.get_num_channels()};
    if (!request.split_dir.empty()) {
        write_cuts(record);
    }
    write_records(record);
    return pairs;
}

} // namespace yammo
