/*
 * Turns one finished analysis into figures and into the text the user reads about them.
 * what_was_found gathers the figures into one findings, and the summary, the reason for a run
 * without words and the warnings are all worded from it. The loudest value and noise floor cost a
 * pass over the whole recording, so they are measured only when a message may quote them;
 * threshold_between makes the suggested threshold from them.
 */
#include "findings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <tuple>
#include <utility>

#include "analysis/adaptive_segmentation.h"
#include "analysis/segmentation.h"
#include "analysis/speech_activity.h"
#include "error.h"
#include "run.h"

namespace yammo {

namespace {

// Fewer words a minute than this draw a warning: 9 words in 2 minutes fall short of the 10 needed.
// what_was_found and warn_of_degenerate_analysis must test against the same figure, or the advice
// could quote levels that were not measured.
constexpr double handful_per_minute = 5;

// Adds up whole pair counts and converts once at the end, so no rounding builds up; an empty list
// gives 0 instead of a division by zero.
double mean_seconds(const std::vector<werd>& records) {
    if (records.empty()) {
        return 0;
    }
    std::int64_t total = 0;
    for (const werd& r : records) {
        total += r.get_end() - r.get_start();
    }
    return seconds_of(total) / static_cast<double>(records.size());
}

// The loudest value in either channel, and what the quiet tenth of the 0.02 s chunks reach: on the scale
// a fixed threshold is given on. One pass over the raw values, so that it vectorises.
std::pair<int, int> loudest_and_floor(const sample& input) {
    const sample::value* pairs = input.pair_values();
    const int n = input.getLength();
    std::vector<int> peaks;
    int loudest = 0;
    for (int first = 0; first < n; first += chunk_pairs) {
        const int last = std::min(n, first + chunk_pairs);
        int peak = 0;
        for (int i = first; i < last; ++i) {
            peak = std::max({peak, std::abs(pairs[2 * i]), std::abs(pairs[2 * i + 1])});
        }
        loudest = std::max(loudest, peak);
        // A short last chunk counts towards the loudest value but not the floor: its few pairs
        // could miss the peak a full chunk would show and pull the floor down.
        if (last - first == chunk_pairs) {
            peaks.push_back(peak);
        }
    }
    return {loudest, noise_floor_of(std::move(peaks))};
}

std::string levels_text(const findings& f) {
    return "its loudest value is " + std::to_string(f.loudest) + " and its noise floor " +
           std::to_string(f.noise_floor);
}

} // namespace

// What to change next, from the setting that gave this result: from a fixed threshold the adaptive one,
// from the adaptive one a fixed threshold worked out from the recording's levels, never back again.
std::string what_to_try(const findings& f) {
    if (f.threshold.automatic) {
        const int suggestion = threshold_between(f.noise_floor, f.loudest);
        return suggestion > 0
                   ? "try a fixed --threshold " + std::to_string(suggestion) + " (" + levels_text(f) + ")"
                   : "no fixed threshold would part its sound from its noise (" + levels_text(f) + ")";
    }
    return "try yammo --threshold auto, which adapts to the recording's level and noise";
}

findings what_was_found(const run_objects& run, const run_request& request) {
    findings f;
    f.pairs = run.input.length_at_44100();
    f.words = run.words.size();
    f.pauses = run.pauses.size();
    f.mean_word_seconds = mean_seconds(run.words);
    f.mean_pause_seconds = mean_seconds(run.pauses);
    for (const werd& w : run.words) {
        f.longest_word_seconds = std::max(f.longest_word_seconds, seconds_of(w.get_end() - w.get_start()));
    }
    f.threshold = request.threshold;
    f.measured = run.measured_levels;
    // A fixed bound is known from the request, an adaptive one only from what the analysis
    // measured.
    f.bound = request.threshold.automatic ? run.measured_levels.bound : request.threshold.bound;
    if (!run.words.empty()) {
        f.bands = find_bands(run.words, request.classes, run.voiced);
    }
    f.class_sizes = class_sizes_of(run.words);
    f.pauses_asked = request.use_pauses;
    f.enough_pauses = run.enough_pauses;
    f.recognised = request.recognise;
    f.sounds_like_speech = sounds_like_speech(run.activity);
    f.min_word_seconds = shortest_word_ms(request) / 1000.0;
    // The test for words keeps a run without any from passing as one whose words are all unvoiced.
    f.none_voiced = request.pitch == pitch_measure::f0 && !run.words.empty() &&
                    std::find(run.voiced.begin(), run.voiced.end(), true) == run.voiced.end();
    // The no-word reason needs the levels, and so does the adaptive threshold's advice in a warning.
    const bool warned = !f.enough_pauses || f.longest_word_seconds > seconds_of(f.pairs) / 2 ||
                        static_cast<double>(f.words) < handful_per_minute * seconds_of(f.pairs) / 60;
    // Otherwise loudest and noise_floor keep their initial values, so a new message that quotes
    // them must widen this condition too.
    if (run.words.empty() || (request.threshold.automatic && warned)) {
        std::tie(f.loudest, f.noise_floor) = loudest_and_floor(run.input);
    }
    return f;
}

void print_summary(const findings& f, std::ostream& out) {
    // A stream of its own keeps the fixed format and the precision from sticking to the caller's
    // `out`.
    std::ostringstream line;
    line << std::fixed << std::setprecision(2) << "found " << f.words << " words";
    if (f.words > 0) {
        line << " (mean " << f.mean_word_seconds << " s)";
    }
    line << " and " << f.pauses << " pauses";
    if (f.pauses > 0) {
        line << " (mean " << f.mean_pause_seconds << " s)";
    }
    line << "; " << (f.recognised ? "words by " + recogniser_text(f) : "threshold " + threshold_text(f))
         << '\n';
    if (f.words > 0) {
        line << std::setprecision(1) << "class bounds: " << class_bounds_text(f) << " (bands from "
             << f.bands.min_freq << " to " << f.bands.max_freq << " Hz)\n";
    }
    out << line.str();
}

// The square root of the product is the midpoint in dB, and the factor 1.4 is about 3 dB. Floor
// 100 and loudest 10000 give 1000; with loudest 150 the root is about 122, so 140 is taken; with
// loudest 130 even 140 is too high, and the result is 0. A floor of 0 is raised to 1, as it would
// otherwise make both candidates 0.
int threshold_between(int noise_floor, int loudest) {
    const double floor = std::max(1, noise_floor);
    const double bound = std::max(floor * 1.4, std::sqrt(floor * loudest));
    return bound < loudest ? static_cast<int>(std::lround(bound)) : 0;
}

std::string no_word_reason(const findings& f) {
    if (f.recognised) {
        return "no word recognised: " + levels_text(f) +
               " (is it speech, and in the speech model's language?)";
    }
    // Caught before the general text, which would speak of noise where there is hardly a signal at
    // all.
    if (f.loudest <= 1) {
        return "no word found: the recording is silent (its loudest value is " + std::to_string(f.loudest) +
               ")";
    }
    std::ostringstream why;
    // Without std::fixed the precision counts significant digits, so 0.0834 s reads as 0.083.
    why << std::setprecision(2) << "no word found: ";
    if (f.threshold.automatic) {
        why << "nothing in the recording rises above its steady sound for longer than " << f.min_word_seconds
            << " s";
    } else if (f.loudest <= f.bound) {
        why << "nothing in the recording is louder than the threshold " << f.bound;
    } else {
        why << "no stretch of sound lasts longer than " << f.min_word_seconds
            << " s between silences, or what is loud crosses zero as fast as noise";
    }
    const int suggestion = threshold_between(f.noise_floor, f.loudest);
    // Suggesting the fixed threshold that has just failed would lead to the same result, so it
    // counts as having nothing to suggest.
    if (suggestion == 0 || (!f.threshold.automatic && suggestion == f.bound)) {
        return why.str() + "; " + levels_text(f) + ": nothing stands out of the noise";
    }
    return why.str() + "; " + levels_text(f) + ": try --threshold " + std::to_string(suggestion);
}

void warn_of_degenerate_analysis(const findings& f, const std::string& input_name, const warn_fn& warn_of) {
    const auto warn = [&](const std::string& text) { warn_of(quoted_name(input_name) + ": " + text); };
    if (!f.sounds_like_speech) {
        warn("it does not sound like speech: its sound never comes and goes at the pace of syllables (2 to 8 "
             "times a second), so the words found are noise, a tone or music");
    }
    if (f.words == 0 || f.recognised) {
        return; // the run ends with no_word_reason; and no threshold to try decides recognised words
    }
    const double recording = seconds_of(f.pairs);
    std::ostringstream figure;
    figure << std::fixed << std::setprecision(1);
    // A word of 40 s in a recording of 60 s is over half and reads as 66.7 %. This is the same
    // test that makes what_was_found measure the levels.
    const bool one_long_word = f.longest_word_seconds > recording / 2;
    if (one_long_word) {
        figure << "one word covers " << 100 * f.longest_word_seconds / recording
               << " % of the recording: the silence test finds almost no gap (noise, hum or music under the "
                  "speech?); ";
        warn(figure.str() + what_to_try(f));
        // Empties the text for the next message; the fixed format with one decimal stays set.
        figure.str("");
    }
    const double minutes = recording / 60;
    if (!one_long_word && static_cast<double>(f.words) < handful_per_minute * minutes) { // else that says why
        figure << "only " << f.words << (f.words == 1 ? " word" : " words") << " in " << minutes
               << " minutes of recording; ";
        warn(figure.str() + what_to_try(f));
        figure.str("");
    }
}

} // namespace yammo
