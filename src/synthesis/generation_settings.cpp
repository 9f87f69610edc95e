/*
 * Tests the settings in a fixed order and returns the first problem found as a message, so a later
 * one shows only once the earlier are gone.
 */
#include "synthesis/generation_settings.h"

#include "synthesis/word_chain.h"

namespace yammo {

namespace {

// Both bounds are allowed: with least at 1, an --order of 1 gives an empty string and 0 gives the
// message, ending in "not 0".
std::string outside(const std::string& what, int value, int least, int most, const std::string& when = "") {
    return value >= least && value <= most
               ? ""
               : what + " is a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                     when + ", not " + std::to_string(value);
}

} // namespace

std::string problem_of(const generation_settings& s) {
    if (s.target_pairs < 0) {
        return "a length cannot be negative: " + std::to_string(s.target_pairs) + " pairs";
    }
    if (s.fade_pairs < 0) {
        return "a fade cannot be negative: " + std::to_string(s.fade_pairs) + " pairs";
    }
    if (std::string why = outside("--classes", s.classes.count, fewest_classes, max_class_count);
        !why.empty()) {
        return why;
    }
    if (std::string why = outside("--max-sentence", s.sentences.most_words, 0, most_words_per_sentence);
        !why.empty()) {
        return why;
    }
    // A word order, when set, is tested in place of the chain's order, which then has no say here.
    if (s.word_order) {
        return outside("--order", *s.word_order, lowest_word_order, highest_word_order,
                       " with --grammar words");
    }
    return outside("--order", s.chain.order, 1, highest_order);
}

} // namespace yammo
