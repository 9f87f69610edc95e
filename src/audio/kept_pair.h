#pragma once

#include "audio/sample.h"

namespace yammo {

// Input pair 0 stays in front of every chunk and every spliced piece: each snip into the window keeps
// the window's first pair, and the first snip of the analysis gives it the input's first. The steps
// that read a stretch where it lies, instead of snipping it into the window, put this pair in front
// of it themselves, and snip only what does not lie inside the input.
//
//     const kept_pair lead = kept_pair::of(window);
//     if (lies_inside(input, start, end)) { ...lead, then input[start..end] in place... }
struct kept_pair {
    bool present = false;
    int left = 0;
    int right = 0;

    // The window's first pair, which every later snip keeps; none while the window is empty.
    static kept_pair of(const sample& window) {
        return window.getLength() > 0 ? kept_pair{true, window.getLeft(0), window.getRight(0)} : kept_pair{};
    }
};

// Whether pairs start through end all lie inside the input, so that they can be read in place.
inline bool lies_inside(const sample& input, int start, int end) {
    return start >= 0 && end >= start && end < input.getLength();
}

} // namespace yammo
