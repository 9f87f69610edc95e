#include "report/cut_list.h"

#include <algorithm>

namespace yammo {

std::vector<cut> cut_list(const run_objects& run) {
    std::vector<cut> cuts;
    for (std::size_t k = 0; k < run.words.size(); ++k) {
        const word_edge e = cut_of(run.words, run.edges, k);
        cuts.push_back({e.start, e.end, true, run.words[k].get_word_class(), run.words[k].get_freq(),
                        word_text(run, k)});
    }
    for (const werd& p : run.pauses) {
        cuts.push_back({p.get_start(), p.get_end(), false, ' ', 0.0F, ""});
    }
    std::stable_sort(cuts.begin(), cuts.end(), [](const cut& a, const cut& b) { return a.start < b.start; });
    return cuts;
}

} // namespace yammo
