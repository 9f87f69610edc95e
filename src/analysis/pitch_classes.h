#pragma once

#include <iosfwd>
#include <vector>

#include "analysis/measures.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

// Sets every word's frequency from its audio (or, by the adaptive rule, from its speech band).
void measure_words(const sample& input, sample& window, std::vector<werd>& words, std::ostream& out,
                   const silence_rule& rule = {});

// Six equal bands between the lowest frequency and the highest one with a lone outlier clipped.
struct pitch_bands {
    float min_freq = 100000.0F;
    float max_freq = 0.0F; // after the clip
    float band_width = 0.0F;
    // The lower limit of class 'A' + k, for k from 1 to 5.
    double bound(int k) const { return static_cast<double>(min_freq) + k * static_cast<double>(band_width); }
    // The letter of the band `f` lies in (a bound belongs to the higher one): with no width to the
    // bands, every frequency from the lowest on is 'F'; below the lowest, none (a blank).
    char class_of(double f) const;
};
pitch_bands find_bands(const std::vector<werd>& words);

// Gives every word the letter of its band, A (lowest) to F.
void assign_classes(std::vector<werd>& words);

void print_class_sequence(const std::vector<werd>& words, std::ostream& out);

} // namespace yammo
