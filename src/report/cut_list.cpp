#include "report/cut_list.h"

#include <algorithm>

namespace yammo {

std::vector<cut> cut_list(const analysis_record& analysis) {
    std::vector<cut> cuts;
    for (std::size_t k = 0; k < analysis.words.size(); ++k) {
        const werd& w = analysis.words[k];
        const word_edge e = cut_of(analysis.words, analysis.edges, k);
        cuts.push_back({e.start, e.end, true, w.get_word_class(), w.get_freq(), word_text(analysis, k),
                        word_confidence(analysis, k)});
    }
    // A pause gives way to the words on either side where they were widened (--pad, --edges): it shares
    // with each no more than the pair where they meet, as the words found by the silence test do. One
    // left with nothing is no cut. Words never overlap each other.
    std::vector<cut> pauses;
    for (const werd& p : analysis.pauses) {
        int start = p.get_start();
        int end = p.get_end();
        auto w = std::partition_point(cuts.begin(), cuts.end(), [&](const cut& c) { return c.end < start; });
        for (; w != cuts.end() && w->start <= end; ++w) {
            if (w->start <= start) {
                start = std::max(start, w->end);
            } else {
                end = std::min(end, w->start);
            }
        }
        if (start <= end) {
            pauses.push_back({start, end, false, ' ', 0.0F, "", std::nullopt});
        }
    }
    cuts.insert(cuts.end(), pauses.begin(), pauses.end());
    std::stable_sort(cuts.begin(), cuts.end(), [](const cut& a, const cut& b) { return a.start < b.start; });
    return cuts;
}

} // namespace yammo
