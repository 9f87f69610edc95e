#pragma once

#include <iosfwd>
#include <vector>

#include "analysis/measures.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

// The plain segmentation passes, which copy every chunk into the window, kept as the reference the
// program's fast path (locate_words_and_pauses) is tested against.

// Runs of non-silent chunks longer than 0.33 s, in input order.
void locate_words(const sample& input, sample& window, int& position, std::vector<werd>& words,
                  std::ostream& out, int amplitude_bound = default_amplitude_bound);

// Runs of silent chunks from 0.07 s to 2 s whose audio stays below 300 Hz.
void locate_pauses(const sample& input, sample& window, int& position, std::vector<werd>& pauses,
                   std::ostream& out, int amplitude_bound = default_amplitude_bound);

// Ascending by length. Later picks go by place in the list, so the order among equal lengths is
// part of the result: an exchange sort that moves a record only past strictly longer ones. The
// reference sort_fast is tested against.
void sort(std::vector<werd>& records);

} // namespace yammo
