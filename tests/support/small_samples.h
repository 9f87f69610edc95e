#pragma once

#include <functional>
#include <initializer_list>
#include <utility>

#include "audio/sample.h"

namespace yammo {

// Fixtures of a few pairs, written out in the test that uses them.

// `n` pairs, pair i holding left(i) and right(i); the right channel silent when not given.
sample pairs_of(
    int n, const std::function<int(int)>& left, const std::function<int(int)>& right = [](int) { return 0; });

// Pair i holds i (counted again from 0 after 29999) on the left and -i on the right, so that every
// copied or spliced pair says where it came from, in either channel.
sample numbered(int n);

// The pairs listed, (left, right) each.
sample pairs_of(std::initializer_list<std::pair<int, int>> values);

// How often a channel changes sign from one pair to the next, zero counting as positive: a plain
// count, independent of the program's crossing measures, to tell that a pitch survived.
int sign_changes(const sample& s, bool right = false);

} // namespace yammo
