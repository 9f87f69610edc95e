#pragma once

#include <vector>

#include "analysis/werd.h"
#include "audio/sample.h"
#include "audio/sample_rate.h"

namespace yammo {

// Where each word is cut out of the recording, for splicing and for --split: its record's bounds, or
// those widened by a margin. The records themselves, and so every choice made from them, stay as the
// analysis found them.
//
//     edge_setting how{pad_pairs};
//     find_word_edges(input, words, how, edges);   // edges[i] is where words[i] is cut
struct word_edge {
    int start = 0;
    int end = 0;
};

struct edge_setting {
    int pad_pairs = 0; // a margin on each side
    bool any() const { return pad_pairs > 0; }
};

// One edge per word, in the words' order (input order). A word is widened at most halfway to each
// neighbour, so no two edges overlap, and never past either end of the recording.
void find_word_edges(const sample& input, const std::vector<werd>& words, const edge_setting& setting,
                     std::vector<word_edge>& edges);

// Where word `k` is cut: its edge, or its record's bounds when no edges were found.
inline word_edge cut_of(const std::vector<werd>& words, const std::vector<word_edge>& edges, std::size_t k) {
    return edges.empty() ? word_edge{words[k].get_start(), words[k].get_end()} : edges[k];
}

} // namespace yammo
