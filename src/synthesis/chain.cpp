/*
 * Learns which word classes follow which in a recording and draws new sentences from that.
 * `build_chain` fills the followers of each run of classes, and `walk_chain` looks up the end of
 * the growing sentence in them, draws a successor and repeats. Both rely on the end marker
 * standing last in a list.
 */
#include "synthesis/chain.h"

#include <algorithm>

#include "synthesis/grammar.h"
#include "synthesis/sentence_ends.h"

namespace yammo {

void build_chain(const std::vector<werd>& words, const chain_setting& setting, chain& c, int pause_pairs) {
    c.order = setting.order;
    c.weighted = setting.weighted;
    c.followers.clear();
    std::string classes;
    // One letter per word, so that an index into `classes` is also one into `words`.
    for (const werd& w : words) {
        classes += w.get_word_class();
    }
    // Classes ABA at order 2, with no pauses counted, give A: B 1, end 1; B: A 1; AB: A 1; BA: end
    // 1.
    std::map<std::string, std::map<char, int>> counts;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        for (std::size_t length = 1; length <= static_cast<std::size_t>(c.order) && length <= i + 1;
             ++length) {
            auto& next = counts[classes.substr(i + 1 - length, length)];
            if (i + 1 < classes.size()) {
                ++next[classes[i + 1]];
            }
            // Not an else: before a long gap both the next class and the end are counted.
            if (ends_sentence(words, i, pause_pairs)) {
                ++next[end_marker];
            }
        }
    }
    for (const auto& [run, next] : counts) {
        auto& list = c.followers[run];
        for (const auto& [letter, n] : next) {
            if (letter != end_marker) {
                list.emplace_back(letter, n);
            }
        }
        // Added apart from the letters because the map sorts the marker by its character value,
        // which need not come last.
        if (const auto end = next.find(end_marker); end != next.end()) {
            list.emplace_back(end_marker, end->second);
        }
    }
}

namespace {

// Whether the class ended a sentence of the recording, whatever came before it: an end past the cap is
// looked for by the last class alone, as the runs of a longer memory rarely end.
bool ended_a_sentence(const chain& c, char last) {
    const auto alone = c.followers.find(std::string(1, last));
    return alone != c.followers.end() && !alone->second.empty() && alone->second.back().first == end_marker;
}

} // namespace

void walk_chain(const chain& c, char first, std::vector<char>& sentence, const draw_fn& draw,
                int most_words) {
    sentence.assign(1, first);
    for (;;) {
        const std::size_t length = std::min(sentence.size(), static_cast<std::size_t>(c.order));
        std::string run(sentence.end() - static_cast<std::ptrdiff_t>(length), sentence.end());
        auto found = c.followers.find(run);
        while (found == c.followers.end() && run.size() > 1) {
            run.erase(0, 1);
            found = c.followers.find(run);
        }
        if (found == c.followers.end()) {
            return; // a class the recording never had: nothing can follow it
        }
        const auto& list = found->second;
        // A lower bound, not a hard limit: the sentence grows past it until its last class is one
        // that ended a sentence.
        if (most_words > 0 && sentence.size() >= static_cast<std::size_t>(most_words) &&
            ended_a_sentence(c, sentence.back())) {
            return; // long enough, and it may end here
        }
        char next = list.back().first;
        if (c.weighted) {
            int total = 0;
            for (const auto& entry : list) {
                total += entry.second;
            }
            // With B 2, C 1, end 1 the total is 4; r = 2 passes B, becomes 0 and picks C. The
            // unsigned cast keeps r from being negative.
            int r = static_cast<int>(static_cast<unsigned>(draw()) % static_cast<unsigned>(total));
            for (const auto& [letter, n] : list) {
                if (r < n) {
                    next = letter;
                    break;
                }
                r -= n;
            }
        } else {
            next = list[static_cast<std::size_t>(draw()) % list.size()].first;
        }
        if (next == end_marker) {
            return;
        }
        sentence.push_back(next);
    }
}

} // namespace yammo
