/*
 * Chooses one take for each word so that the sentence's summed cost is lowest. select_takes goes
 * through the words in order, keeping for each take the cheapest path that ends in it, then traces
 * back from the cheapest last take. target_cost weighs a take alone, and join_cost weighs two
 * neighbours by their measured features and by the word-class counts from class_follows_of, so
 * features must be filled in before selecting.
 */
#include "synthesis/unit_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yammo {

class_follows class_follows_of(const std::vector<char>& classes, const std::vector<bool>& breaks, int count) {
    class_follows f;
    f.classes = count;
    for (std::size_t k = 1; k < classes.size(); ++k) {
        // A break at k parts word k from the one before, so that pair is not counted as following.
        // Positions past the end of `breaks` count as unbroken.
        if (k < breaks.size() && breaks[k]) {
            continue;
        }
        ++f.counts[class_index(classes[k - 1])][class_index(classes[k])];
    }
    return f;
}

double target_cost(const take& t, bool first, bool last, const selection_weights& w) {
    double cost = 0;
    if (first && !t.opens) {
        cost += w.edge;
    }
    if (last && !t.closes) {
        cost += w.edge;
    }
    cost += w.confidence * (1.0 - std::clamp(t.confidence, 0.0, 1.0));
    const int length = t.end - t.start;
    if (length > 0 && t.median_length > 0) {
        // The logarithm charges a take twice the median length the same as one half of it, 0.69
        // times the weight. Lengths or medians of zero or less are left out, having no logarithm.
        cost += w.length * std::abs(std::log(static_cast<double>(length) / t.median_length));
    }
    return cost;
}

double join_cost(const take& last, const take& next, const class_follows& follows,
                 const selection_weights& w) {
    // Words 7 and 8 of one recording join for free whatever their features, which favours keeping
    // recorded runs whole.
    if (next.source == last.source && next.word == last.word + 1) {
        return 0; // as they were said
    }
    const auto capped = [&w](double c) { return std::min(c, w.step_cap); };
    const take_features& a = last.features;
    const take_features& b = next.features;
    double cost = 0;
    if (a.f0_out > 0 && b.f0_in > 0) {
        // The step is in semitones: from 100 to 200 Hz is 12. The cap keeps one bad step from
        // outweighing everything else.
        cost += capped(w.f0_semitones * std::abs(12.0 * std::log2(static_cast<double>(b.f0_in / a.f0_out))));
    } else {
        cost += w.unvoiced_f0;
    }
    cost += capped(w.level_db * std::abs(static_cast<double>(b.level_in_db - a.level_out_db)));
    double distance = 0;
    for (std::size_t k = 1; k < mfcc_coefficients; ++k) { // the 0th is the level, already weighed
        const double d = static_cast<double>(b.mfcc_in[k] - a.mfcc_out[k]);
        distance += d * d;
    }
    cost += capped(w.mfcc * std::sqrt(distance));
    const auto& row = follows.counts[class_index(last.word_class)];
    int total = 0;
    for (int k = 0; k < follows.classes; ++k) {
        total += row[static_cast<std::size_t>(k)];
    }
    // Laplace's rule, so that a pair never heard costs much but not everything.
    const double p = (row[class_index(next.word_class)] + 1.0) / (total + follows.classes);
    cost += capped(-w.grammar * std::log(p));
    return cost;
}

// Each slot must hold at least one take, since the trace back indexes into every slot.
std::vector<chosen_take> select_takes(const std::vector<std::vector<take>>& slots,
                                      const class_follows& follows, const selection_weights& w, bool opens,
                                      bool closes) {
    const std::size_t n = slots.size();
    if (n == 0) {
        return {};
    }
    std::vector<std::vector<double>> best(n);      // the cheapest total ending at each take
    std::vector<std::vector<std::size_t>> from(n); // and the take before it on that path
    std::vector<std::vector<double>> targets(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<take>& here = slots[i];
        targets[i].resize(here.size());
        best[i].assign(here.size(), std::numeric_limits<double>::infinity());
        from[i].assign(here.size(), 0);
        for (std::size_t j = 0; j < here.size(); ++j) {
            targets[i][j] = target_cost(here[j], opens && i == 0, closes && i + 1 == n, w);
            if (i == 0) {
                best[i][j] = targets[i][j];
                continue;
            }
            for (std::size_t k = 0; k < slots[i - 1].size(); ++k) {
                const double c = best[i - 1][k] + join_cost(slots[i - 1][k], here[j], follows, w);
                // On a tie the earlier candidate stays, so the same input gives the same choice.
                if (c < best[i][j]) {
                    best[i][j] = c;
                    from[i][j] = k;
                }
            }
            // Added after the search because it is the same whichever take came before.
            best[i][j] += targets[i][j];
        }
    }
    std::vector<chosen_take> chosen(n);
    const std::vector<double>& last = best[n - 1];
    std::size_t at = static_cast<std::size_t>(std::min_element(last.begin(), last.end()) - last.begin());
    for (std::size_t i = n; i-- > 0;) {
        chosen[i].candidate = at;
        chosen[i].costs.target = targets[i][at];
        if (i > 0) {
            const std::size_t before = from[i][at];
            // Worked out again because the search kept path totals, not single joins. The total
            // below is this word's own cost, not the path's.
            chosen[i].costs.join = join_cost(slots[i - 1][before], slots[i][at], follows, w);
            at = before;
        }
        chosen[i].costs.total = chosen[i].costs.target + chosen[i].costs.join;
    }
    return chosen;
}

} // namespace yammo
