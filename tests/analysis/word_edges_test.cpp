#include "analysis/word_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "run.h"
#include "support/espeak_file.h"

using namespace yammo;

namespace {

sample silence(int n) {
    sample s;
    for (int i = 0; i < n; ++i) {
        s.add_pair(0, 0);
    }
    return s;
}

// A margin widens each word, but never past halfway to its neighbour nor past the recording's ends.
TEST(WordEdges, APadStopsAtTheNeighboursAndAtTheEnds) {
    const sample input = silence(10000);
    const std::vector<werd> words = {{100, 2000, 0}, {2050, 4000, 0}, {6000, 9950, 0}};
    struct {
        int pad;
        std::vector<std::pair<int, int>> expected;
    } const cases[] = {
        {0, {{100, 2000}, {2050, 4000}, {6000, 9950}}},
        {30, {{70, 2025}, {2026, 4030}, {5970, 9980}}},  // the narrow gap shared, the wide ones take it all
        {500, {{0, 2025}, {2026, 4500}, {5500, 9999}}},  // the ends and the neighbours stop it
        {2500, {{0, 2025}, {2026, 5000}, {5001, 9999}}}, // every gap shared
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pad);
        std::vector<word_edge> edges;
        find_word_edges(input, words, {c.pad}, edges);
        ASSERT_EQ(edges.size(), words.size());
        for (std::size_t k = 0; k < edges.size(); ++k) {
            EXPECT_EQ(std::make_pair(edges[k].start, edges[k].end), c.expected[k]) << k;
        }
    }
}

// Padded, neighbours close together: no two cuts ever overlap, each holds its record, and none leaves
// the recording.
TEST(WordEdges, PaddedNeighboursNeverOverlap) {
    std::mt19937 draws(22);
    sample hiss;
    for (int i = 0; i < 200000; ++i) {
        const int v = (i % 2 == 0 ? 1 : -1) * static_cast<int>(2000 + draws() % 2000);
        hiss.add_pair(v, v);
    }
    for (int round = 0; round < 50; ++round) {
        std::vector<werd> words;
        for (int at = static_cast<int>(draws() % 500); at < 190000;) {
            const int length = 200 + static_cast<int>(draws() % 8000);
            words.emplace_back(at, std::min(at + length, 199999), 0.0F);
            at += length + 1 + static_cast<int>(draws() % 600); // gaps from one pair to 14 ms
        }
        const int pad = static_cast<int>(draws() % (200 * 441 / 10));
        std::vector<word_edge> edges;
        find_word_edges(hiss, words, {pad}, edges);
        ASSERT_EQ(edges.size(), words.size());
        for (std::size_t k = 0; k < edges.size(); ++k) {
            EXPECT_LE(edges[k].start, words[k].get_start());
            EXPECT_GE(edges[k].end, words[k].get_end());
            EXPECT_GE(edges[k].start, 0);
            EXPECT_LT(edges[k].end, hiss.getLength());
            if (k + 1 < edges.size()) {
                ASSERT_LT(edges[k].end, edges[k + 1].start)
                    << "round " << round << ", words " << k << " and " << k + 1;
            }
        }
    }
}

} // namespace
