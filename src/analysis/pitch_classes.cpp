#include "analysis/pitch_classes.h"

#include <algorithm>
#include <ostream>

#include "analysis/band_rules.h"
#include "analysis/measures.h"
#include "audio/kept_pair.h"
#include "platform/parallel_for.h"

namespace yammo {

void measure_words(const sample& input, sample& window, std::vector<werd>& words, std::ostream& out,
                   const silence_rule& rule) {
    out << "calculating frequencies of words..." << std::flush;
    // Each word is measured where it lies, as the window would hold it behind its kept first pair;
    // only the last one is cut into the window, which is all that the window keeps.
    const kept_pair lead = kept_pair::of(window);
    const auto inside = [&input](const werd& w) { return lies_inside(input, w.get_start(), w.get_end()); };
    constexpr std::size_t words_per_task = 32;
    parallel_for((words.size() + words_per_task - 1) / words_per_task, [&](std::size_t task) {
        for (std::size_t k = task * words_per_task; k < std::min(words.size(), (task + 1) * words_per_task);
             ++k) {
            werd& w = words[k];
            if (inside(w)) {
                w.set_freq(calcFrequency(stretch_view{input, lead.present, lead.left, lead.right,
                                                      w.get_start(), w.get_end() - w.get_start() + 1},
                                         rule));
            }
        }
    });
    // The snips in their order, as the window is left by the last.
    for (werd& w : words) {
        if (&w == &words.back() || !inside(w)) {
            int position = w.get_start();
            input.snip(window, position, w.get_end() - w.get_start());
            if (!inside(w)) {
                w.set_freq(calcFrequency(window));
            }
        }
    }
    out << "done.\n";
}

std::string name_of(band_rule rule) {
    switch (rule) {
    case band_rule::quantile:
        return "quantile";
    case band_rule::log:
        return "log";
    case band_rule::equal:
        break;
    }
    return "equal";
}

std::optional<band_rule> band_rule_named(const std::string& name) {
    for (const band_rule rule : {band_rule::equal, band_rule::quantile, band_rule::log}) {
        if (name_of(rule) == name) {
            return rule;
        }
    }
    return std::nullopt;
}

pitch_bands find_bands(const std::vector<werd>& words, const class_setting& setting,
                       const std::vector<bool>& voiced) {
    pitch_bands b;
    b.count = setting.count;
    b.rule = setting.bands;
    std::vector<float> frequencies;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (voiced.empty() || voiced[k]) {
            frequencies.push_back(words[k].get_freq());
        }
    }
    float prev_max_freq = 0.0F;
    for (const float f : frequencies) {
        if (f < b.min_freq) {
            b.min_freq = f;
        }
        if (f > b.max_freq) {
            prev_max_freq = b.max_freq;
            b.max_freq = f;
        }
    }
    if (setting.bands != band_rule::equal) {
        if (!frequencies.empty()) {
            std::sort(frequencies.begin(), frequencies.end());
            b.lower_limits = setting.bands == band_rule::quantile ? quantile_limits(frequencies, b.count)
                                                                  : log_limits(frequencies, b.count);
        }
        return b;
    }
    // One word far above all before it would squeeze every other word into the lowest bands.
    if (b.max_freq / 2 > prev_max_freq) {
        b.max_freq = prev_max_freq;
    }
    b.band_width = static_cast<float>((static_cast<double>(b.max_freq) - b.min_freq) / b.count);
    return b;
}

char pitch_bands::class_of(double f) const {
    // The same as testing the bands from A on one after another and keeping the last that holds.
    for (int k = count - 1; k >= 1; --k) {
        if (f >= bound(k)) {
            return class_letter(k);
        }
    }
    return f >= min_freq ? 'A' : ' ';
}

void assign_classes(std::vector<werd>& words, const class_setting& setting, const std::vector<bool>& voiced,
                    std::vector<int>* class_from) {
    const pitch_bands bands = find_bands(words, setting, voiced);
    const auto is_voiced = [&](std::size_t k) { return voiced.empty() || voiced[k]; };
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (const char letter = bands.class_of(words[k].get_freq()); is_voiced(k) && letter != ' ') {
            words[k].set_word_class(letter);
        }
    }
    if (class_from != nullptr) {
        class_from->assign(words.size(), -1);
    }
    // A word with no voice has no pitch of its own: it sounds with the words around it.
    int previous = -1;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (is_voiced(k)) {
            previous = static_cast<int>(k);
            continue;
        }
        std::size_t next = k + 1;
        while (next < words.size() && !is_voiced(next)) {
            ++next;
        }
        int from = previous;
        if (next < words.size() &&
            (previous < 0 ||
             words[next].get_start() - words[k].get_end() <
                 words[k].get_start() - words[static_cast<std::size_t>(previous)].get_end())) {
            from = static_cast<int>(next);
        }
        words[k].set_word_class(from < 0 ? 'A' : words[static_cast<std::size_t>(from)].get_word_class());
        if (class_from != nullptr) {
            (*class_from)[k] = from;
        }
    }
}

void print_class_sequence(const std::vector<werd>& words, std::ostream& out) {
    out << "Sentence structure:\n[start]";
    for (const werd& w : words) {
        out << w.get_word_class();
    }
    out << "[end]\n";
}

} // namespace yammo
