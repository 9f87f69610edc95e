#pragma once

#include <vector>

#include "analysis/recogniser.h"
#include "audio/sample.h"
#include "audio/sample_rate.h"

namespace yammo {

// The recogniser places a word's bounds on its 10 ms frames, a frame or two from where the sound
// changes: a splice there may take a breath of the neighbour's onset or leave a word's tail behind.
// Each bound moves to the quietest point near it, where a cut is least heard:
//
//     std::vector<heard_word> heard = recognise(input, model, jobs);
//     move_to_quiet_bounds(input, heard);   // then words_from_heard
//
// A bound moves by at most quiet_bound_reach_ms and never past a neighbour's bound. Words that touch
// (a frame apart or less) share one bound, moved for both, so that nothing between them is left to
// neither. Every word stays at least quiet_bound_shortest_ms long or, when it was shorter, as long as it
// was.
constexpr int quiet_bound_reach_ms = 20;
constexpr int quiet_bound_shortest_ms = 30;

void move_to_quiet_bounds(const sample& input, std::vector<heard_word>& heard);

} // namespace yammo
