#include "analyse_recording.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <utility>

#include "analysis/pitch_classes.h"
#include "analysis/pitch_meter.h"
#include "analysis/segmentation.h"
#include "audio/decode_into_sample.h"
#include "audio/source.h"
#include "corpus/analysed_input.h"
#include "findings.h"
#include "platform/progress.h"
#include "run.h"

namespace yammo {

std::string_view segmenter_name_of(const run_request& request) {
    if (request.recognise) {
        return "recogniser"; // whatever the threshold
    }
    return request.threshold.automatic ? "auto" : "threshold";
}

segmenter_settings segmenter_settings_of(const run_request& request) {
    segmenter_settings settings;
    settings.amplitude_bound = request.threshold.bound;
    settings.min_word_ms = request.min_word_ms;
    settings.max_word_ms = request.max_word_ms;
    settings.model_dir = request.model_dir;
    settings.jobs = request.jobs;
    settings.min_confidence = request.min_confidence.value_or(0);
    settings.automatic = request.threshold.automatic;
    settings.every_frame = request.threshold.automatic || request.max_word_ms.value_or(0) > 0;
    return settings;
}

std::string_view pitch_meter_name_of(const run_request& request) {
    return request.pitch == pitch_measure::f0 ? "f0" : "zc";
}

bool analysed_at_own_rate(const run_request& request) {
    // Long words are split where the speech activity dips, which is measured at 44100.
    return !request.recognise && !request.threshold.automatic && request.max_word_ms.value_or(0) == 0;
}

namespace {

// Whether every pair's two values are the same, as a mono recording's are.
bool both_channels_alike(const sample& input) {
    const sample::value* values = input.pair_values();
    const auto n = static_cast<std::size_t>(input.getLength());
    bool alike = true;
    for (std::size_t k = 0; k < n && alike; k += 4096) {
        const std::size_t end = std::min(n, k + 4096);
        int differ = 0;
        for (std::size_t i = k; i < end; ++i) {
            differ |= values[2 * i] ^ values[2 * i + 1];
        }
        alike = differ == 0;
    }
    return alike;
}

// Whether what follows the cutting reads the whole recording at 44100 (the voice's F0, the words' edges,
// the room tone, the report's waveform, the cuts, an endless output), rather than only the stretches the
// output splices, which are converted as they are read.
bool whole_at_44100_needed(const run_request& request) {
    return request.pitch == pitch_measure::f0 || request.edges.any() || request.room_tone ||
           !request.report_name.empty() || !request.split_dir.empty() || request.endless;
}

void bring_to_44100(sample& input, int jobs, const std::string& name) {
    if (input.rate() != SAMPLE_RATE) {
        input = converted_to_44100(input, both_channels_alike(input), jobs, name);
    }
}

// The words' pitches measured at the recording's own rate, over the pairs of their time.
void measure_pitches(const sample& input, const segmenter& cutter, const run_request& request,
                     run_objects& run, std::ostream& out) {
    const std::unique_ptr<pitch_meter> meter = open_pitch_meter(pitch_meter_name_of(request));
    if (input.rate() == SAMPLE_RATE) {
        meter->measure(input, cutter.crossing_rule(), run.words, run.voiced, out);
        return;
    }
    std::vector<werd> own = run.words;
    for (werd& w : own) {
        w.set_bounds(static_cast<int>(place_at_rate(w.get_start(), input.rate())),
                     static_cast<int>(place_at_rate(w.get_end(), input.rate())));
    }
    meter->measure(input, cutter.crossing_rule(), own, run.voiced, out);
    for (std::size_t k = 0; k < own.size(); ++k) {
        run.words[k].set_freq(own[k].get_freq());
    }
}

} // namespace

bool stretches_converted_alone(const run_request& request) {
    return analysed_at_own_rate(request) && !whole_at_44100_needed(request);
}

void analyse_recording(run_objects& run, const run_request& request, std::ostream& out,
                       step_counter* counter) {
    // A recording kept at its own rate for another request's analysis is converted for this one's.
    if (!analysed_at_own_rate(request)) {
        bring_to_44100(run.input, request.jobs, request.input_name);
    }
    const std::unique_ptr<segmenter> cutter =
        open_segmenter(segmenter_name_of(request), segmenter_settings_of(request));
    live_counter unwatched(out, false);
    segmentation found = cutter->segment(run.input, out, counter != nullptr ? *counter : unwatched);
    if (counter != nullptr) {
        counter->erase();
    }
    run.words = std::move(found.words);
    run.pauses = std::move(found.pauses);
    run.word_texts = std::move(found.texts);
    run.word_confidences = std::move(found.confidences);
    run.activity = std::move(found.activity);
    run.measured_levels = found.measured;
    sort_pauses(run.pauses, run.enough_pauses, out);
    if (!stretches_converted_alone(request)) {
        bring_to_44100(run.input, request.jobs, request.input_name);
    }
    measure_pitches(run.input, *cutter, request, run, out);
    assign_classes(run.words, request.classes, run.voiced, &run.class_from);
    print_class_sequence(run.words, out);
}

void analyse_and_measure(run_objects& run, const run_request& request, std::ostream& out,
                         step_counter* counter) {
    analyse_recording(run, request, out, counter);
    run.found = what_was_found(run, request);
    find_cut_edges(run, request);
    if (request.room_tone) {
        run.tone = find_room_tone(run.input);
    }
}

analysed_input analyse_input(const std::string& name, const run_request& request) {
    analysed_input result;
    result.name = name;
    std::ostringstream warnings;
    run_objects run;
    {
        const source_info file =
            read_recording_pairs(name, run.input, {.keep_rate = analysed_at_own_rate(request)});
        for (const std::string& warning : file.warnings) {
            warnings << warning_prefix << warning << '\n';
        }
        result.file_sample_rate = file.sample_rate;
        result.file_channels = file.channels;
    }
    run_request own = request;
    own.input_name = name;
    std::ostream quiet(nullptr);
    analyse_and_measure(run, own, quiet); // with no counter of its own: the corpus has one for them all
    warn_of_degenerate_analysis(run.found, name,
                                [&](const std::string& text) { warnings << warning_prefix << text << '\n'; });
    result.tone = run.tone;
    result.pairs = run.input.length_at_44100();
    result.words = std::move(run.words);
    // The analysis leaves its pauses sorted by length; the corpus sorts them all together, from time order.
    result.pauses = std::move(run.pauses);
    std::sort(result.pauses.begin(), result.pauses.end(),
              [](const werd& a, const werd& b) { return a.get_start() < b.get_start(); });
    result.edges = std::move(run.edges);
    result.voiced = std::move(run.voiced);
    result.word_texts = std::move(run.word_texts);
    result.word_confidences = std::move(run.word_confidences);
    result.found = run.found;
    result.warnings = warnings.str();
    return result;
}

} // namespace yammo
