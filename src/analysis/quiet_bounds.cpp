#include "analysis/quiet_bounds.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace yammo {

namespace {

constexpr int reach = pairs_of_ms(quiet_bound_reach_ms);
constexpr int shortest = pairs_of_ms(quiet_bound_shortest_ms);
constexpr int half_window = pairs_of_ms(5) / 2; // how loud a point is: the energy of the 5 ms around it
constexpr int touching = pairs_of_ms(10);       // words no further apart than a frame share their bound

// The point in [lowest, highest] whose 5 ms are quietest; of equally quiet ones, the nearest to `at`.
int quietest_near(const sample& input, int at, int lowest, int highest) {
    if (lowest >= highest) {
        return std::clamp(at, lowest, std::max(lowest, highest));
    }
    const int first = std::max(0, lowest - half_window);
    const int last = std::min(input.getLength(), highest + half_window + 1);
    std::vector<std::int64_t> energy(static_cast<std::size_t>(std::max(0, last - first)) + 1, 0);
    for (int i = first; i < last; ++i) {
        const std::int64_t v = std::int64_t{input.getLeft(i)} + input.getRight(i);
        energy[static_cast<std::size_t>(i - first + 1)] = energy[static_cast<std::size_t>(i - first)] + v * v;
    }
    const auto loudness = [&](int c) {
        const int from = std::max(first, c - half_window);
        const int to = std::min(last, c + half_window + 1);
        return energy[static_cast<std::size_t>(to - first)] - energy[static_cast<std::size_t>(from - first)];
    };
    int best = std::clamp(at, lowest, highest);
    std::int64_t best_loudness = loudness(best);
    for (int c = lowest; c <= highest; ++c) {
        const std::int64_t l = loudness(c);
        if (l < best_loudness || (l == best_loudness && std::abs(c - at) < std::abs(best - at))) {
            best = c;
            best_loudness = l;
        }
    }
    return best;
}

} // namespace

void move_to_quiet_bounds(const sample& input, std::vector<heard_word>& heard) {
    const int pairs = input.getLength();
    const auto usable = [&](const heard_word& w) {
        return w.start >= 0 && w.start < w.end && w.end <= pairs;
    };
    const auto kept = [](const heard_word& w) { return std::min(shortest, w.end - w.start); };
    int previous_end = 0;     // where the word before now ends (half open), or the recording's start
    bool start_moved = false; // with the word before, where the two touch
    for (std::size_t k = 0; k < heard.size(); ++k) {
        heard_word& w = heard[k];
        if (w.start < previous_end || !usable(w)) {
            start_moved = false;
            continue; // over the word before, or not one this recording holds: left for the words to drop
        }
        if (!start_moved) {
            w.start = quietest_near(input, w.start, std::max({previous_end, w.start - reach, 0}),
                                    std::min(w.start + reach, w.end - kept(w)));
        }
        start_moved = false;
        heard_word* next = k + 1 < heard.size() && usable(heard[k + 1]) ? &heard[k + 1] : nullptr;
        if (next != nullptr && next->start >= w.end && next->start - w.end <= touching) {
            // One bound for both, or each would find its own quiet and leave what lies between to neither.
            const int at = quietest_near(input, w.end, std::max(w.end - reach, w.start + kept(w)),
                                         std::min(next->start + reach, next->end - kept(*next)));
            w.end = at;
            next->start = at;
            start_moved = true;
        } else {
            const int next_start = next != nullptr ? std::max(w.end, next->start) : pairs;
            w.end = quietest_near(input, w.end, std::max(w.end - reach, w.start + kept(w)),
                                  std::min(w.end + reach, next_start));
        }
        previous_end = w.end;
    }
}

} // namespace yammo
