#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/measures.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

// Sets every word's frequency from its audio (or, by the adaptive rule, from its speech band).
void measure_words(const sample& input, sample& window, std::vector<werd>& words, std::ostream& out,
                   const silence_rule& rule = {});

constexpr int class_count = 6; // the pitch classes A to F, unless asked otherwise
constexpr int fewest_classes = 2;
constexpr int max_class_count = 12; // A to L

// The letter of class k, A the lowest, and the other way round.
constexpr char class_letter(int k) {
    return static_cast<char>('A' + k);
}
constexpr std::size_t class_index(char letter) {
    return static_cast<std::size_t>(letter - 'A');
}

// How the range of the words' pitches is cut into bands: equal widths between the lowest and the
// highest with a lone outlier clipped; as many words in each; or equal musical intervals.
enum class band_rule { equal, quantile, log };
std::string name_of(band_rule rule);
std::optional<band_rule> band_rule_named(const std::string& name); // nothing: no rule has that name

struct class_setting {
    int count = class_count;
    band_rule bands = band_rule::equal;
};

struct pitch_bands {
    float min_freq = 100000.0F;
    float max_freq = 0.0F;   // after the clip
    float band_width = 0.0F; // of equal bands
    int count = class_count;
    band_rule rule = band_rule::equal;
    std::vector<double> lower_limits{}; // of classes 1 to count - 1, for the other rules
    // The lower limit of class k (class_letter), for k from 1 to count - 1.
    double bound(int k) const {
        return lower_limits.empty() ? static_cast<double>(min_freq) + k * static_cast<double>(band_width)
                                    : lower_limits[static_cast<std::size_t>(k - 1)];
    }
    // Whether the bands part the words at all.
    bool has_width() const { return bound(count - 1) > static_cast<double>(min_freq); }
    // The letter of the band `f` lies in (a bound belongs to the higher one): with no width to the
    // bands, every frequency from the lowest on is the highest class; below the lowest, none (a blank).
    char class_of(double f) const;
};
// The bands over the words' frequencies, leaving out a word whose flag in `voiced` is false.
pitch_bands find_bands(const std::vector<werd>& words, const class_setting& setting = {},
                       const std::vector<bool>& voiced = {});

// Gives every word the letter of its band, A (lowest) on. A word whose flag in `voiced` is false takes
// the class of the nearest voiced word in time, whose index goes into `class_from` (-1 for the others);
// with no voiced word at all, every word is A.
void assign_classes(std::vector<werd>& words, const class_setting& setting = {},
                    const std::vector<bool>& voiced = {}, std::vector<int>* class_from = nullptr);

void print_class_sequence(const std::vector<werd>& words, std::ostream& out);

} // namespace yammo
