#include "analysis/word_edges.h"

#include <algorithm>
#include <cstdlib>

#include "analysis/levels.h"
#include "analysis/measures.h"
#include "analysis/segmentation.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

constexpr int step = 220;              // 5 ms: the stretch each decision is made on
constexpr int sibilant_crossings = 22; // two a period: above 2200 Hz over the 5 ms

int mid(const sample& input, int i) {
    return input.getLeft(i) + input.getRight(i);
}

// A sibilant continues over pairs [first, first + step): loud above the floor, and crossing zero (beyond
// the floor on both sides, so that the floor's own hiss does not count) as only a hiss or a fricative
// does, far faster than any voiced sound.
bool sibilant(const sample& input, int first, int floor) {
    const int loud = std::max(2 * floor, 64);
    int peak = 0;
    int crossings = 0;
    int side = 0; // the side last seen beyond the floor
    for (int i = first; i < first + step; ++i) {
        const int v = mid(input, i);
        peak = std::max(peak, std::abs(v));
        const int now = v > floor ? 1 : v < -floor ? -1 : 0;
        if (now != 0) {
            crossings += static_cast<int>(side != 0 && now != side);
            side = now;
        }
    }
    return peak > loud && crossings >= sibilant_crossings;
}

} // namespace

int raw_noise_floor(const sample& input) {
    const sample::value* pairs = input.pair_values();
    std::vector<int> peaks(static_cast<std::size_t>(input.getLength() / chunk_pairs));
    constexpr std::size_t chunks_per_task = 1024;
    parallel_for((peaks.size() + chunks_per_task - 1) / chunks_per_task, [&](std::size_t task) {
        for (std::size_t k = task * chunks_per_task; k < std::min(peaks.size(), (task + 1) * chunks_per_task);
             ++k) {
            const int first = static_cast<int>(k) * chunk_pairs;
            int peak = 0;
            for (int i = first; i <= first + WINDOW; ++i) {
                peak = std::max(peak, std::abs(pairs[2 * i] + pairs[2 * i + 1]));
            }
            peaks[k] = peak;
        }
    });
    return noise_floor_of(std::move(peaks)); // measured as the adaptive threshold measures its floor
}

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
        word_edge e{w.get_start(), w.get_end()};
        if (setting.follow_sibilants) {
            const int end_limit = std::min(highest, w.get_end() + longest_sibilant_pairs);
            while (e.end + step <= end_limit && sibilant(input, e.end + 1, setting.noise_floor)) {
                e.end += step;
            }
            const int start_limit = std::max(lowest, w.get_start() - longest_sibilant_pairs);
            while (e.start - step >= start_limit && sibilant(input, e.start - step, setting.noise_floor)) {
                e.start -= step;
            }
        }
        e.start = std::min(w.get_start(), std::max(e.start - setting.pad_pairs, lowest));
        e.end = std::max(w.get_end(), std::min(e.end + setting.pad_pairs, highest));
        edges.push_back(e);
    }
}

} // namespace yammo
