#pragma once

#include <iosfwd>
#include <vector>

#include "analysis/measures.h"
#include "analysis/werd.h"
#include "audio/sample.h"

// Length argument of every chunk snip: a chunk is WINDOW + 1 = 883 pairs, 0.02 s.
constexpr int WINDOW = 882;

// Runs of non-silent chunks longer than 0.33 s, in input order.
void locate_words(const sample& input, sample& window, int& position, std::vector<werd>& words,
                  std::ostream& out, int amplitude_bound = default_amplitude_bound);

// Runs of silent chunks from 0.07 s to 2 s whose audio stays below 300 Hz.
void locate_pauses(const sample& input, sample& window, int& position, std::vector<werd>& pauses,
                   std::ostream& out, int amplitude_bound = default_amplitude_bound);

// Both passes at once, with the same results, transcript and final window as locate_words followed by
// locate_pauses, but without copying every chunk into the window: the fast path for long recordings.
// With `live`, a counter on a terminal shows each pass moving. The rule may also be the adaptive one.
void locate_words_and_pauses(const sample& input, sample& window, int& position, std::vector<werd>& words,
                             std::vector<werd>& pauses, std::ostream& out, bool live = false,
                             const silence_rule& rule = {});

// Ascending by length. Later picks go by place in the list, so the order among equal lengths is
// part of the result: an exchange sort that moves a record only past strictly longer ones.
void sort(std::vector<werd>& records);

// The same order as sort, in O(n log n): for the many pauses of a long recording.
void sort_fast(std::vector<werd>& records);

// Sorts the pauses and says whether there are enough of them to use (more than 10).
void sort_pauses(std::vector<werd>& pauses, bool& enough_pauses, std::ostream& out);
