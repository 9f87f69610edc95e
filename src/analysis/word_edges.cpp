#include "analysis/word_edges.h"

#include <algorithm>

namespace yammo {

void find_word_edges(const sample& input, const std::vector<werd>& words, const edge_setting& setting,
                     std::vector<word_edge>& edges) {
    edges.clear();
    const int last_pair = input.getLength() - 1;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const werd& w = words[k];
        // Two neighbours share the gap between them, half each, and the recording's ends bound the rest.
        const int lowest = k > 0 ? std::max(0, (words[k - 1].get_end() + w.get_start()) / 2 + 1) : 0;
        const int highest = k + 1 < words.size()
                                ? std::min(last_pair, (w.get_end() + words[k + 1].get_start()) / 2)
                                : last_pair;
        edges.push_back({std::min(w.get_start(), std::max(w.get_start() - setting.pad_pairs, lowest)),
                         std::max(w.get_end(), std::min(w.get_end() + setting.pad_pairs, highest))});
    }
}

} // namespace yammo
