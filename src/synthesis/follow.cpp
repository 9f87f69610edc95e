/*
 * Turns a recording's words into strings of class letters, one per sentence, then strips the
 * letters generation could not speak. Pauses come ordered by length, so the long ones are
 * re-sorted by start for searching by time.
 */
#include "synthesis/follow.h"

#include <algorithm>

namespace yammo {

std::vector<std::string> sentences_of(const std::vector<werd>& words, const std::vector<werd>& sorted_pauses,
                                      bool enough_pauses) {
    std::vector<int> long_starts;
    if (enough_pauses) {
        // The same third that generation takes its sentence ends from, if longer than the middle pause:
        // among pauses all alike, none ends a sentence.
        const auto from = static_cast<std::size_t>(static_cast<double>(sorted_pauses.size()) * 0.66);
        // An empty list has no middle, so enough_pauses needs at least one pause. Of 12, entries 7
        // to 11 are compared with entry 6.
        const int middle = sorted_pauses[sorted_pauses.size() / 2].get_length();
        for (std::size_t k = from; k < sorted_pauses.size(); ++k) {
            if (sorted_pauses[k].get_length() > middle) {
                long_starts.push_back(sorted_pauses[k].get_start());
            }
        }
        std::sort(long_starts.begin(), long_starts.end());
    }
    std::vector<std::string> sentences(1);
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k > 0 && !sentences.back().empty()) {
            const auto pause =
                std::lower_bound(long_starts.begin(), long_starts.end(), words[k - 1].get_end());
            // A long pause starting exactly at the previous word's end still cuts; one starting
            // with this word does not.
            if (pause != long_starts.end() && *pause < words[k].get_start()) {
                sentences.emplace_back();
            }
        }
        sentences.back() += words[k].get_word_class();
    }
    if (sentences.back().empty()) {
        sentences.pop_back();
    }
    return sentences;
}

std::vector<std::string> followable(const std::vector<std::string>& sentences,
                                    const class_lists& class_words) {
    std::vector<std::string> kept;
    for (const std::string& s : sentences) {
        std::string here;
        for (const char letter : s) {
            // Generation picks by remainder of the list's size, which an empty list would make
            // zero.
            if (!class_words[class_index(letter)].empty()) {
                here += letter;
            }
        }
        if (!here.empty()) {
            kept.push_back(here);
        }
    }
    return kept;
}

} // namespace yammo
