#include "cli/run_request_of.h"

#include <cmath>
#include <cstdint>

#include "analysis/adaptive_segmentation.h"
#include "synthesis/draws.h"

namespace yammo {

analysis_settings analysis_settings_of(const batch_options& o) {
    analysis_settings s;
    s.threshold = o.threshold.value_or(batch_threshold);
    s.min_word_ms = o.min_word_ms;
    s.max_word_ms = o.max_word_ms;
    s.pitch = o.pitch == "f0" ? pitch_measure::f0 : pitch_measure::zc;
    const int own_margin_ms = s.threshold.automatic && !o.recognise ? auto_margin_ms : 0;
    s.edges.pad_pairs = pairs_of_ms(o.pad_ms.value_or(own_margin_ms));
    s.recognise = o.recognise;
    s.model_dir =
        o.recognise ? o.model : ""; // unread without the recogniser, so no index is told apart by it
    s.min_confidence = o.min_confidence;
    s.room_tone = o.room_tone;
    return s;
}

generation_settings generation_settings_of(const batch_options& o, unsigned seed) {
    generation_settings s;
    s.target_pairs = o.endless && !o.seconds_given ? INT64_MAX : std::llround(o.seconds * SAMPLE_RATE);
    s.use_pauses = o.pauses;
    s.draw = seeded_draws(seed);
    s.seed = seed;
    s.fade_pairs = pairs_of_ms(o.fade_ms); // whole pairs, within the milliseconds asked
    s.exact = o.exact;
    s.classes = {o.classes, band_rule_named(o.bands).value_or(band_rule::equal)};
    if (o.grammar == "words") {
        s.word_order = o.order; // the words' chain in place of the classes' memory
    } else {
        s.chain = {o.order, o.weighted};
    }
    s.follow_name = o.follow;
    s.say.text = o.say; // a --script's lines are read by the run, as they are its input
    s.say.strict = o.strict;
    // A recording read with -t auto is many sentences, so a walk has more than one place to end.
    if (o.threshold.value_or(batch_threshold).automatic) {
        s.sentences.pause_pairs = sentence_pause_pairs;
    }
    s.sentences.most_words =
        o.max_sentence.value_or(o.grammar == "words" ? default_words_per_walked_sentence : 0);
    return s;
}

render_settings render_settings_of(const batch_options& o) {
    render_settings s;
    if (o.loudness || o.true_peak) {
        loudness_setting loudness;
        loudness.normalise = o.loudness.has_value();
        loudness.lufs = o.loudness.value_or(loudness.lufs);
        loudness.true_peak_db = o.true_peak.value_or(loudness.true_peak_db);
        s.loudness = loudness;
    }
    s.level = o.level;
    return s;
}

output_settings output_settings_of(const batch_options& o, const std::string& output) {
    output_settings s;
    s.output_name = output;
    s.format = format_for(output, format_named(o.format)).value_or(output_format::wav); // checked
    s.shape = {o.rate.value_or(SAMPLE_RATE), o.channels};
    s.split_dir = o.split;
    s.split_format = format_named(o.format).value_or(output_format::wav);
    s.json_name = o.json;
    s.labels_name = o.labels;
    s.output_labels_name = o.output_labels;
    s.report_name = o.report;
    s.endless = o.endless;
    s.realtime = o.realtime;
    return s;
}

run_request request_of(const batch_options& o, const std::string& output, unsigned seed, bool live_progress) {
    run_request request;
    static_cast<analysis_settings&>(request) = analysis_settings_of(o);
    static_cast<generation_settings&>(request) = generation_settings_of(o, seed);
    static_cast<render_settings&>(request) = render_settings_of(o);
    static_cast<output_settings&>(request) = output_settings_of(o, output);
    request.input_name = o.input;
    request.live_progress = live_progress;
    request.summary = true; // the batch mode's threshold is always in play: auto, or the one given
    request.jobs = o.jobs;
    request.index_dir = o.index;
    request.index_only = o.index_only;
    request.keep_going = o.keep_going;
    return request;
}

} // namespace yammo
