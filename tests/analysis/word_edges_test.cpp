#include "analysis/word_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "audio/source.h"
#include "run.h"
#include "support/scratch_dir.h"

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
        find_word_edges(input, words, {c.pad, false, 0}, edges);
        ASSERT_EQ(edges.size(), words.size());
        for (std::size_t k = 0; k < edges.size(); ++k) {
            EXPECT_EQ(std::make_pair(edges[k].start, edges[k].end), c.expected[k]) << k;
        }
    }
}

// After a word: a quiet hiss-like tone (fast crossings) is followed on, a quiet hum (slow ones) is not,
// and neither further than 150 ms or past halfway to the next word.
TEST(WordEdges, ASibilantIsFollowedOnAndNothingElse) {
    // How far the first word's end is followed into `pairs` of a tone after it, with the next word's
    // record starting `next_at` pairs after the first word's end.
    const auto tail = [](double hz, int amplitude, int pairs, int next_at = 40000) {
        sample s = silence(0);
        for (int i = 0; i < 4410; ++i) { // the word: 0.1 s of a loud 200 Hz tone
            const auto v = static_cast<int>(8000 * std::sin(2 * std::numbers::pi * 200 * i / 44100.0));
            s.add_pair(v, v);
        }
        for (int i = 0; i < pairs; ++i) {
            const auto v = static_cast<int>(amplitude * std::sin(2 * std::numbers::pi * hz * i / 44100.0));
            s.add_pair(v, v);
        }
        while (s.getLength() < 4410 + next_at + 4410) {
            s.add_pair(0, 0);
        }
        std::vector<word_edge> edges;
        find_word_edges(s, {{0, 4409, 0}, {4410 + next_at, 4410 + next_at + 4000, 0}}, {0, true, 20}, edges);
        return edges[0].end - 4409;
    };
    EXPECT_NEAR(tail(6000, 600, 4410), 4410, 220); // 100 ms of "s": all of it, to within a step
    EXPECT_EQ(tail(6000, 600, 20000), 6600);       // 450 ms of it: 150 ms, in whole steps
    EXPECT_EQ(tail(100, 600, 4410), 0);            // a hum
    EXPECT_EQ(tail(6000, 30, 4410), 0);            // below twice the floor
    EXPECT_LE(tail(6000, 600, 20000, 1000), 500);  // up to halfway to the next word's record
}

// espeak-ng's sibilants, in a recording quiet enough that the silence test cuts them off.
// Padded and edged, neighbours close together under a hiss that every word's edges follow: no two cuts
// ever overlap, each holds its record, and none leaves the recording.
TEST(WordEdges, PaddedAndEdgedNeighboursNeverOverlap) {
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
        find_word_edges(hiss, words, {pad, round % 2 == 0, 20}, edges);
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

TEST(WordEdges, SpokenSibilantsKeepMoreOfEachWordsEndAndTheSentencesStay) {
    scratch_dir dir;
    const std::string command =
        "espeak-ng -v en-us -s 90 -g 30 -w '" + dir.file("s.wav") +
        "' \"this mess is less. pass the glass. the boss has a fresh dish.\" 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "espeak-ng is needed";
    }
    sample spoken;
    read_recording_pairs(dir.file("s.wav"), spoken);
    run_objects run;
    for (int i = 0; i < spoken.getLength(); ++i) {
        run.input.add_pair(spoken.getLeft(i) * 2 / 5, spoken.getRight(i) * 2 / 5);
    }
    run_request request;
    std::ostringstream ignored;
    analyse_recording(run, request, ignored);
    ASSERT_GE(run.words.size(), 5U);
    std::vector<word_edge> edges;
    find_word_edges(run.input, run.words, {0, true, raw_noise_floor(run.input)}, edges);
    double kept = 0;
    int followed = 0;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const int more = edges[k].end - run.words[k].get_end();
        EXPECT_GE(more, 0);
        kept += more;
        followed += more > 0 ? 1 : 0;
    }
    const double mean_ms = kept / static_cast<double>(edges.size()) * 1000 / 44100;
    RecordProperty("mean_end_kept_ms", std::to_string(mean_ms));
    EXPECT_GE(followed, static_cast<int>(edges.size()) / 2) << "most words end in a sibilant here";
    EXPECT_GT(mean_ms, 50);
}

} // namespace
