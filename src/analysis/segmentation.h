#pragma once

#include <iosfwd>
#include <vector>

#include "analysis/measures.h"
#include "analysis/segmentation_passes.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

class step_counter;

using segmentation_passes::chunk_pairs;
using segmentation_passes::min_word_seconds;
using segmentation_passes::WINDOW;

// Runs of non-silent chunks longer than 0.33 s (words), then runs of silent chunks from 0.07 s to 2 s
// whose audio stays below 300 Hz (pauses), both in input order. Each chunk is tested where it lies in
// the input, never copied, and its silence measured once for both passes; the window is left as
// copying every chunk into it would have left it.
// A `counter` handed in shows each pass moving, restarted for each. The rule may also be the adaptive one.
void locate_words_and_pauses(const sample& input, sample& window, int& position, std::vector<werd>& words,
                             std::vector<werd>& pauses, std::ostream& out, step_counter* counter = nullptr,
                             const silence_rule& rule = {}, double min_word = min_word_seconds);

// What the window holds once the chunk passes have run, for an analysis that makes no snips of its
// own: the input's first pair, which every later snip keeps in front.
void keep_first_pair(const sample& input, sample& window);

// Ascending by length. Later picks go by place in the list, so the order among equal lengths is part
// of the result: the order of an exchange sort that moves a record only past strictly longer ones,
// found in O(n log n), for the many pauses of a long recording.
void sort_fast(std::vector<werd>& records);

// Sorts the pauses and says whether there are enough of them to use (more than 10).
void sort_pauses(std::vector<werd>& pauses, bool& enough_pauses, std::ostream& out);

} // namespace yammo
