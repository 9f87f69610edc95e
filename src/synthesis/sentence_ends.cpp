/*
 * Judges a sentence's end by the gap before the next word, or by there being none.
 */
#include "synthesis/sentence_ends.h"

namespace yammo {

bool ends_sentence(const std::vector<werd>& words, std::size_t k, int pause_pairs) {
    if (k + 1 >= words.size()) {
        return true;
    }
    return pause_pairs > 0 && words[k + 1].get_start() - words[k].get_end() >= pause_pairs;
}

} // namespace yammo
