/*
 * Turns recognised words into a table of what followed each run of texts, then walks that table at
 * random to make a sentence. Building numbers each distinct text and slides a fixed-length context
 * over the words, restarting it at each sentence end. Walking slides the same kind of context, so
 * both must shift it alike for the lookups to match.
 */
#include "synthesis/word_chain.h"

#include <cstddef>

namespace yammo {

namespace {

// Shares its value with sentence_end without clashing: this one stands only in contexts, the other
// only in follower lists.
constexpr int before_start = -1;
constexpr int sentence_end = -1;
// A walk that has not ended after this many words is ended: a guard, which a real chain never reaches.
constexpr std::size_t longest_walk = 1000;

} // namespace

word_chain build_word_chain(const std::vector<werd>& words, const std::vector<std::string>& texts, int order,
                            int most_words) {
    word_chain chain;
    chain.order = order;
    chain.most_words = most_words;
    std::map<std::string, int> numbers;
    const auto context_start = std::vector<int>(static_cast<std::size_t>(order), before_start);
    std::vector<int> context = context_start;
    // Keeps the context at `order` numbers, which must be at least 1: with order 2, {-1, -1}
    // becomes {-1, 0} after text 0, then {0, 1} after text 1.
    const auto shift_in = [&context](int number) {
        context.erase(context.begin());
        context.push_back(number);
    };
    for (std::size_t k = 0; k < words.size() && k < texts.size(); ++k) {
        if (k > 0 && ends_sentence(words, k - 1, sentence_pause_pairs)) {
            chain.followers[context].push_back(sentence_end);
            chain.final_numbers.insert(context.back());
            context = context_start;
        }
        // A text seen before keeps its first number: "a", "b", "a" give 0, 1, 0.
        const int number = numbers.emplace(texts[k], static_cast<int>(numbers.size())).first->second;
        chain.followers[context].push_back(static_cast<int>(k));
        shift_in(number);
    }
    // No word follows the last one to trigger the check in the loop, so its sentence is closed
    // here.
    if (!words.empty()) {
        chain.followers[context].push_back(sentence_end);
        chain.final_numbers.insert(context.back());
    }
    // Contexts hold the texts' numbers; the walk needs a word's number from its index.
    chain.numbers.resize(texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        chain.numbers[k] = numbers[texts[k]];
    }
    return chain;
}

std::vector<int> walk_words(const word_chain& chain, const draw_fn& draw) {
    std::vector<int> sentence;
    std::vector<int> context(static_cast<std::size_t>(chain.order), before_start);
    while (sentence.size() < longest_walk) {
        const auto found = chain.followers.find(context);
        if (found == chain.followers.end() || found->second.empty()) {
            break;
        }
        const std::vector<int>& next = found->second;
        // Checked before drawing, so a walk at its cap stops even where the list also holds words
        // that could go on.
        if (chain.most_words > 0 && sentence.size() >= static_cast<std::size_t>(chain.most_words) &&
            chain.final_numbers.contains(context.back())) {
            break; // long enough, and it may end here
        }
        // The list isn't empty here, and a follower recorded twice fills two of its places, so it
        // comes up more often.
        const int word = next[static_cast<std::size_t>(draw()) % next.size()];
        if (word == sentence_end) {
            break;
        }
        sentence.push_back(word);
        context.erase(context.begin());
        context.push_back(chain.numbers[static_cast<std::size_t>(word)]);
    }
    return sentence;
}

} // namespace yammo
