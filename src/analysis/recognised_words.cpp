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

} // namespace yammo
