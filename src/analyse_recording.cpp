#include "analyse_recording.h"

#include <iostream>
#include <memory>
#include <utility>

#include "analysis/pitch_classes.h"
#include "analysis/pitch_meter.h"
#include "analysis/segmentation.h"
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
    settings.every_frame = request.threshold.automatic || request.max_word_ms.value_or(0) > 0;
    return settings;
}

std::string_view pitch_meter_name_of(const run_request& request) {
    return request.pitch == pitch_measure::f0 ? "f0" : "zc";
}

void analyse_recording(run_objects& run, const run_request& request, std::ostream& out) {
    const std::unique_ptr<segmenter> cutter =
        open_segmenter(segmenter_name_of(request), segmenter_settings_of(request));
    segmentation found;
    {
        live_counter counter(std::cerr, request.live_progress);
        found = cutter->segment(run.input, out, counter);
    }
    run.words = std::move(found.words);
    run.pauses = std::move(found.pauses);
    run.word_texts = std::move(found.texts);
    run.activity = std::move(found.activity);
    run.measured_levels = found.measured;
    // Generation keeps the input's first pair in front of every piece it snips, as the recipe's window did.
    keep_first_pair(run.input, run.window);
    sort_pauses(run.pauses, run.enough_pauses, out);
    open_pitch_meter(pitch_meter_name_of(request))
        ->measure(run.input, cutter->crossing_rule(), run.words, run.voiced, out);
    assign_classes(run.words, request.classes, run.voiced, &run.class_from);
    print_class_sequence(run.words, out);
}

} // namespace yammo
