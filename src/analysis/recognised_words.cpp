#include "analysis/recognised_words.h"

#include <algorithm>
#include <utility>

#include "analysis/measures.h"
#include "analysis/segmentation_passes.h"
#include "audio/sample_rate.h"

namespace yammo {

void words_from_heard(const sample& input, const std::vector<heard_word>& heard, std::vector<werd>& words,
                      std::vector<std::string>& texts, std::vector<double>& confidences,
                      std::vector<werd>& pauses) {
    using segmentation_passes::max_pause_seconds;
    using segmentation_passes::min_pause_seconds;
    const int last_pair = input.getLength() - 1;
    int previous_end = -1;
    for (const heard_word& h : heard) {
        // Records hold their last pair; the recogniser's bounds are half open.
        const int start = std::max(0, h.start);
        const int end = std::clamp(h.end - 1, start, std::max(start, last_pair));
        if (start > last_pair || (!words.empty() && start <= previous_end)) {
            continue; // past the pairs there are, or over the word before
        }
        if (previous_end >= 0) {
            const int gap = start - previous_end - 1;
            const double gap_seconds = seconds_of(gap);
            if (gap_seconds >= min_pause_seconds && gap_seconds <= max_pause_seconds) {
                const int from = previous_end + 1;
                const float freq = calcFrequency(stretch_view{input, false, 0, 0, from, gap});
                pauses.emplace_back(from, start - 1, freq);
            }
        }
        words.emplace_back(start, end, 0.0F);
        texts.push_back(h.text);
        confidences.push_back(h.confidence);
        previous_end = end;
    }
}

void keep_sure_words(double least, std::vector<werd>& words, std::vector<std::string>& texts,
                     std::vector<double>& confidences) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (confidences[k] < least) {
            continue;
        }
        if (kept != k) { // a string moved onto itself is left empty
            words[kept] = words[k];
            texts[kept] = std::move(texts[k]);
            confidences[kept] = confidences[k];
        }
        ++kept;
    }
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(kept), words.end());
    texts.resize(kept);
    confidences.resize(kept);
}

std::size_t join_silences(const sample& input, std::vector<werd>& words, const std::vector<werd>& silences,
                          std::vector<werd>& pauses) {
    using segmentation_passes::max_pause_seconds;
    using segmentation_passes::min_pause_seconds;
    // A word that runs into a silence ends where the silence begins, and one that starts in it starts
    // where it ends: the decoder's frames reach into the silence around a word, and a word whose
    // bounds are drawn in keeps at least half of itself. Then each silence's longest part between two
    // words is the pause.
    std::vector<werd> kept;
    std::size_t w = 0;
    for (const werd& s : silences) {
        while (w < words.size() && words[w].get_end() < s.get_start()) {
            ++w;
        }
        for (std::size_t j = w; j < words.size() && words[j].get_start() <= s.get_end(); ++j) {
            werd& word = words[j];
            const int half = word.get_length() / 2;
            if (word.get_start() < s.get_start() && word.get_end() <= s.get_end() &&
                s.get_start() - 1 - word.get_start() >= half) {
                word.set_bounds(word.get_start(), s.get_start() - 1);
            } else if (word.get_start() >= s.get_start() && word.get_end() > s.get_end() &&
                       word.get_end() - (s.get_end() + 1) >= half) {
                word.set_bounds(s.get_end() + 1, word.get_end());
            }
        }
        int from = s.get_start();
        int best_start = 0;
        int best_end = -1;
        for (std::size_t j = w;; ++j) {
            const int to = j < words.size() ? std::min(s.get_end(), words[j].get_start() - 1) : s.get_end();
            if (to - from > best_end - best_start) {
                best_start = from;
                best_end = to;
            }
            if (j >= words.size() || words[j].get_end() >= s.get_end()) {
                break;
            }
            from = words[j].get_end() + 1;
        }
        const int length = best_end - best_start + 1;
        const double seconds = seconds_of(length);
        if (seconds >= min_pause_seconds && seconds <= max_pause_seconds) {
            kept.emplace_back(best_start, best_end,
                              calcFrequency(stretch_view{input, false, 0, 0, best_start, length}));
        }
    }
    const auto overlap = [](const werd& a, const werd& b) {
        return a.get_start() <= b.get_end() && b.get_start() <= a.get_end();
    };
    // Both lists are in input order, and so is what they make.
    std::vector<werd> joined;
    std::size_t added = kept.size();
    std::size_t k = 0;
    for (const werd& gap : pauses) {
        for (; k < kept.size() && kept[k].get_end() < gap.get_start(); ++k) {
            joined.push_back(kept[k]);
        }
        std::size_t inside = 0;
        for (std::size_t j = k; j < kept.size() && kept[j].get_start() <= gap.get_end(); ++j) {
            inside += overlap(kept[j], gap) ? 1 : 0;
        }
        if (inside == 0) {
            joined.push_back(gap);
        } else {
            added -= inside; // they take the gap's place
        }
    }
    joined.insert(joined.end(), kept.begin() + static_cast<std::ptrdiff_t>(k), kept.end());
    pauses = std::move(joined);
    return added;
}

} // namespace yammo
