/*
 * Builds one grammar by making a small one for each recording and merging them. Successor lists
 * are united, while follower counts, gathered only when the chain setting is not plain, are added
 * up and written to the grammar's memory at the end. The grammar's class count must be set
 * beforehand, as each small grammar is built with it.
 */
#include "corpus/corpus_grammar.h"

#include <algorithm>
#include <map>
#include <ostream>

namespace yammo {

namespace {

// The letters each run of classes was followed by, alphabetical with the end marker last.
bool follows_before(char a, char b) {
    // False for equal letters, as std::sort requires of an ordering.
    return a != b && (b == end_marker || (a != end_marker && a < b));
}

} // namespace

void build_corpus_grammar(const corpus& pool, const chain_setting& setting, grammar& g, std::ostream& out,
                          const sentence_setting& sentences) {
    out << "Calculating grammar..." << std::flush;
    g.most_words = sentences.most_words;
    std::ostream quiet(nullptr);
    bool first = true;
    std::map<std::string, std::map<char, int>> counts;
    for (const corpus::source& s : pool.sources) {
        if (s.word_count == 0) {
            continue;
        }
        const auto from = pool.words.begin() + static_cast<std::ptrdiff_t>(s.first_word);
        // A copy of this recording's words alone, so the last word of one is never followed by the
        // first of the next.
        const std::vector<werd> words(from, from + static_cast<std::ptrdiff_t>(s.word_count));
        grammar own;
        build_grammar(words, own, quiet, g.count, sentences);
        if (first) {
            g.first_class = own.first_class;
            first = false;
        }
        // Overwritten each time, so the last recording with words decides it.
        g.last_class = own.last_class;
        for (std::size_t c = 0; c < own.successors.size(); ++c) {
            auto& merged = g.successors[c];
            merged.insert(merged.end(), own.successors[c].begin(), own.successors[c].end());
            // Sorted first because std::unique drops only neighbouring duplicates: A, C joined
            // with B, C ends as A, B, C.
            std::sort(merged.begin(), merged.end(), follows_before);
            merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        }
        if (!setting.plain()) {
            chain one;
            build_chain(words, setting, one, sentences.pause_pairs);
            for (const auto& [run, next] : one.followers) {
                for (const auto& [letter, n] : next) {
                    // A run followed by A twice in one recording and three times in another counts
                    // 5.
                    counts[run][letter] += n;
                }
            }
        }
    }
    if (!setting.plain()) {
        g.memory.order = setting.order;
        g.memory.weighted = setting.weighted;
        for (const auto& [run, next] : counts) {
            auto& list = g.memory.followers[run];
            for (const auto& [letter, n] : next) {
                list.emplace_back(letter, n);
            }
            // The map yields letters by character code, which need not put the end marker last.
            std::sort(list.begin(), list.end(),
                      [](const auto& a, const auto& b) { return follows_before(a.first, b.first); });
        }
    }
    out << "done.\n";
}

} // namespace yammo
