#pragma once

#include <vector>

#include "analysis/measures.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

// The two segmentation passes, written once over any window that can test its silence, measure its
// frequency and snip the next stretch: the program's window, which views the input in place, and the
// tests' reference, which copies every snip as the plain passes do. Every place and length is counted
// at 44100 pairs a second, whatever the input's rate: the program's window measures an input at another
// rate over the pairs that span the same time, so that its chunks stay where they lie at 44100 and a
// copy of a recording at another rate is cut as the recording is.
namespace segmentation_passes {

// Length argument of every chunk snip: a chunk is WINDOW + 1 = 883 pairs, 0.02 s.
constexpr int WINDOW = 882;
inline constexpr int chunk_pairs = WINDOW + 1;

inline constexpr double min_word_seconds = 0.33;
inline constexpr double min_pause_seconds = 0.07;
inline constexpr double max_pause_seconds = 2.0;
inline constexpr float max_pause_frequency = 300.0F;
inline constexpr std::size_t enough_pause_count = 10;

inline const char* const words_text = "parsing sample, locating words...";
inline const char* const pauses_text = "parsing sample, locating pauses between words...";

// How many pairs at 44100 the input's time holds.
inline int timeline_length(const sample& input) {
    return static_cast<int>(place_at_44100(input.getLength(), input.rate()));
}

// Whether another whole chunk lies ahead of position.
inline bool at_end(const sample& input, int position) {
    return position + WINDOW >= timeline_length(input);
}

// Snips chunk after chunk while the window's silence equals `while_silent`, up to the end.
template <class Window>
void advance_while(const sample& input, Window& window, int& position, bool while_silent) {
    while (window.silent() == while_silent) {
        if (at_end(input, position)) {
            break;
        }
        window.snip(position, WINDOW);
    }
}

template <class Window>
void word_pass(const sample& input, Window& window, int& position, std::vector<werd>& words,
               double min_word = min_word_seconds) {
    while (!at_end(input, position)) {
        advance_while(input, window, position, true);
        const int stretch_start = position - WINDOW;
        advance_while(input, window, position, false);
        const int stretch_end = position - WINDOW;
        const int stretch_length = stretch_end - stretch_start;
        if (seconds_of(stretch_length) > min_word) {
            words.emplace_back(stretch_start, stretch_end, 0.0F);
        }
    }
}

template <class Window>
void pause_pass(const sample& input, Window& window, int& position, std::vector<werd>& pauses) {
    position = 0;
    // An input shorter than one chunk holds no pause; its first snip would reach past the end.
    if (timeline_length(input) > WINDOW) {
        window.snip(position, WINDOW);
    }
    while (!at_end(input, position)) {
        advance_while(input, window, position, false);
        int stretch_start = position - WINDOW;
        advance_while(input, window, position, true);
        const int stretch_end = position - WINDOW;
        const int stretch_length = stretch_end - stretch_start;
        const werd candidate(stretch_start, stretch_end, 0.0F);
        // The stretch stays in the window, so the next cycle's first silence test is made on it.
        window.snip(stretch_start, stretch_length);
        if (window.frequency() < max_pause_frequency && seconds_of(stretch_length) > min_pause_seconds &&
            seconds_of(stretch_length) < max_pause_seconds) {
            pauses.push_back(candidate);
        }
    }
}

} // namespace segmentation_passes

} // namespace yammo
