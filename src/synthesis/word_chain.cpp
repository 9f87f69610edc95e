#include "synthesis/word_chain.h"

#include <cstddef>

#include "audio/sample_rate.h"

namespace yammo {

namespace {

constexpr int before_start = -1;
constexpr int sentence_end = -1;
// A walk that has not ended after this many words is ended: a guard, which a real chain never reaches.
constexpr std::size_t longest_walk = 1000;

} // namespace

word_chain build_word_chain(const std::vector<werd>& words, const std::vector<std::string>& texts,
                            int order) {
    word_chain chain;
    chain.order = order;
    std::map<std::string, int> numbers;
    const auto context_start = std::vector<int>(static_cast<std::size_t>(order), before_start);
    std::vector<int> context = context_start;
    const auto shift_in = [&context](int number) {
        context.erase(context.begin());
        context.push_back(number);
    };
    const int sentence_gap = static_cast<int>(sentence_pause_seconds * SAMPLE_RATE);
    for (std::size_t k = 0; k < words.size() && k < texts.size(); ++k) {
        if (k > 0 && words[k].get_start() - words[k - 1].get_end() >= sentence_gap) {
            chain.followers[context].push_back(sentence_end);
            context = context_start;
        }
        const int number = numbers.emplace(texts[k], static_cast<int>(numbers.size())).first->second;
        chain.followers[context].push_back(static_cast<int>(k));
        shift_in(number);
    }
    if (!words.empty()) {
        chain.followers[context].push_back(sentence_end);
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
