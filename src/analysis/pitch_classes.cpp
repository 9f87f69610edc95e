#include "analysis/pitch_classes.h"

#include <ostream>

#include "analysis/measures.h"
#include "audio/kept_pair.h"

namespace yammo {

void measure_words(const sample& input, sample& window, std::vector<werd>& words, std::ostream& out,
                   const silence_rule& rule) {
    out << "calculating frequencies of words..." << std::flush;
    // Each word is measured where it lies, as the window would hold it behind its kept first pair;
    // only the last one is cut into the window, which is all that the window keeps.
    const kept_pair lead = kept_pair::of(window);
    for (werd& w : words) {
        const int length = w.get_end() - w.get_start();
        const bool inside = lies_inside(input, w.get_start(), w.get_end());
        if (&w == &words.back() || !inside) {
            int position = w.get_start();
            input.snip(window, position, length);
        }
        w.set_freq(inside ? calcFrequency(stretch_view{input, lead.present, lead.left, lead.right,
                                                       w.get_start(), length + 1},
                                          rule)
                          : calcFrequency(window));
    }
    out << "done.\n";
}

pitch_bands find_bands(const std::vector<werd>& words) {
    pitch_bands b;
    float prev_max_freq = 0.0F;
    for (const werd& w : words) {
        if (w.get_freq() < b.min_freq) {
            b.min_freq = w.get_freq();
        }
        if (w.get_freq() > b.max_freq) {
            prev_max_freq = b.max_freq;
            b.max_freq = w.get_freq();
        }
    }
    // One word far above all before it would squeeze every other word into the lowest bands.
    if (b.max_freq / 2 > prev_max_freq) {
        b.max_freq = prev_max_freq;
    }
    b.band_width = static_cast<float>((static_cast<double>(b.max_freq) - b.min_freq) / 6.0);
    return b;
}

char pitch_bands::class_of(double f) const {
    // The same as testing the six bands A to F one after another and keeping the last that holds.
    if (f >= bound(5)) {
        return 'F';
    }
    for (int k = 4; k >= 1; --k) {
        if (f >= bound(k)) {
            return static_cast<char>('A' + k);
        }
    }
    return f >= min_freq ? 'A' : ' ';
}

void assign_classes(std::vector<werd>& words) {
    const pitch_bands bands = find_bands(words);
    for (werd& w : words) {
        if (const char letter = bands.class_of(w.get_freq()); letter != ' ') {
            w.set_word_class(letter);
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
