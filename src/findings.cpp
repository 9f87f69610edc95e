#include "findings.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "error.h"
#include "run.h"

namespace yammo {

namespace {

constexpr double handful_per_minute = 5;

double seconds(std::int64_t pairs) {
    return static_cast<double>(pairs) / SAMPLE_RATE;
}

double mean_seconds(const std::vector<werd>& records) {
    if (records.empty()) {
        return 0;
    }
    std::int64_t total = 0;
    for (const werd& r : records) {
        total += r.get_end() - r.get_start();
    }
    return seconds(total) / static_cast<double>(records.size());
}

int loudest_value(const sample& input) {
    int loudest = 0;
    for (int i = 0; i < input.getLength(); ++i) {
        loudest = std::max({loudest, std::abs(input.getLeft(i)), std::abs(input.getRight(i))});
    }
    return loudest;
}

// What to change next, from the setting that gave this result.
std::string what_to_try(const findings& f) {
    if (f.threshold.automatic) {
        return "try a fixed --threshold instead (auto chose " + std::to_string(f.bound) + ")";
    }
    return "try yammo --threshold auto, which adapts to the recording's level and noise";
}

} // namespace

findings what_was_found(const run_objects& run, const run_request& request) {
    findings f;
    f.pairs = run.input.getLength();
    f.words = run.words.size();
    f.pauses = run.pauses.size();
    f.mean_word_seconds = mean_seconds(run.words);
    f.mean_pause_seconds = mean_seconds(run.pauses);
    for (const werd& w : run.words) {
        f.longest_word_seconds = std::max(f.longest_word_seconds, seconds(w.get_end() - w.get_start()));
    }
    f.threshold = request.threshold;
    f.measured = run.measured_levels;
    f.bound = request.threshold.automatic ? run.measured_levels.bound : request.threshold.bound;
    if (run.words.empty()) {
        f.loudest = loudest_value(run.input);
    } else {
        f.bands = find_bands(run.words, request.classes, run.voiced);
    }
    f.pauses_asked = request.use_pauses;
    return f;
}

void print_summary(const findings& f, std::ostream& out) {
    std::ostringstream line;
    line << std::fixed << std::setprecision(2) << "found " << f.words << " words";
    if (f.words > 0) {
        line << " (mean " << f.mean_word_seconds << " s)";
    }
    line << " and " << f.pauses << " pauses";
    if (f.pauses > 0) {
        line << " (mean " << f.mean_pause_seconds << " s)";
    }
    line << "; threshold " << f.bound;
    if (f.threshold.automatic) {
        line << " (auto: noise floor " << f.measured.noise_floor << ", speech " << f.measured.speech << ")";
    }
    line << '\n';
    if (f.words > 0) {
        line << std::setprecision(1) << "class bounds:";
        if (!f.bands.has_width()) {
            // The lone-outlier clip can leave the top below the bottom: then no band has a width.
            line << " none, every word is " << static_cast<char>('A' + f.bands.count - 1) << " (bands from "
                 << f.bands.min_freq << " to " << f.bands.max_freq << " Hz)\n";
        } else {
            for (int k = 1; k < f.bands.count; ++k) {
                line << (k == 1 ? " " : ", ") << f.bands.bound(k);
            }
            line << " Hz (bands from " << f.bands.min_freq << " to " << f.bands.max_freq << " Hz)\n";
        }
    }
    out << line.str();
}

std::string no_word_reason(const findings& f) {
    if (f.loudest <= f.bound) {
        const std::string quiet = "no word found: nothing in the recording is louder than the threshold " +
                                  std::to_string(f.bound) + " (its loudest value is " +
                                  std::to_string(f.loudest) + "); ";
        if (f.threshold.automatic) {
            return quiet + "the recording is silent";
        }
        return quiet + what_to_try(f) + ", or a --threshold below " + std::to_string(std::max(1, f.loudest));
    }
    return "no word found: no stretch of sound lasts longer than 0.33 s between silences; "
           "the recording may be too quiet, too noisy or too short; " +
           what_to_try(f);
}

void warn_of_degenerate_analysis(const findings& f, const std::string& input_name, std::ostream& err) {
    if (f.words == 0) {
        return; // the run ends with no_word_reason
    }
    const auto warn = [&](const std::string& text) {
        err << "yammo: warning: " << quoted_name(input_name) << ": " << text << '\n';
    };
    const double recording = seconds(f.pairs);
    std::ostringstream figure;
    figure << std::fixed << std::setprecision(1);
    const bool one_long_word = f.longest_word_seconds > recording / 2;
    if (one_long_word) {
        figure << "one word covers " << 100 * f.longest_word_seconds / recording
               << " % of the recording: the silence test finds almost no gap (noise, hum or music under the "
                  "speech?); ";
        warn(figure.str() + what_to_try(f));
        figure.str("");
    }
    const double minutes = recording / 60;
    if (!one_long_word && static_cast<double>(f.words) < handful_per_minute * minutes) { // else that says why
        figure << "only " << f.words << (f.words == 1 ? " word" : " words") << " in " << minutes
               << " minutes of recording; ";
        warn(figure.str() + what_to_try(f));
        figure.str("");
    }
    if (f.pauses_asked && f.pauses <= 10) {
        warn("pauses not used: only " + std::to_string(f.pauses) + " found, and more than 10 are needed; " +
             what_to_try(f));
    }
}

} // namespace yammo
