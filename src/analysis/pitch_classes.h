#pragma once

#include <iosfwd>
#include <vector>

#include "analysis/werd.h"
#include "audio/sample.h"

// Sets every word's frequency from its audio.
void measure_words(const sample& input, sample& window, std::vector<werd>& words, std::ostream& out);

// Gives every word the letter of its band, A (lowest) to F, over six equal bands between the lowest
// frequency and the highest one with a lone outlier clipped.
void assign_classes(std::vector<werd>& words);

void print_class_sequence(const std::vector<werd>& words, std::ostream& out);
