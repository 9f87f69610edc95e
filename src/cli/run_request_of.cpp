#include "cli/run_request_of.h"

#include <cmath>
#include <cstdint>

#include "synthesis/draws.h"

namespace yammo {

run_request request_of(const batch_options& o, const std::string& output, unsigned seed, bool live_progress) {
    run_request request;
    request.input_name = o.input;
    request.output_name = output;
    request.target_pairs = o.endless && !o.seconds_given ? INT64_MAX : std::llround(o.seconds * SAMPLE_RATE);
    request.endless = o.endless;
    request.realtime = o.realtime;
    request.use_pauses = o.pauses;
    request.draw = seeded_draws(seed);
    request.live_progress = live_progress;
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
    request.keep_going = o.keep_going;
    if (o.threshold) {
        request.threshold = *o.threshold;
        request.summary = true;
    }
    return request;
}

} // namespace yammo
