#include "synthesis/unit_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace yammo;

namespace {

take take_at(int word, double confidence = 1, float f0 = 200, float level = -20) {
    take t;
    t.word = word;
    t.start = word * 10000;
    t.end = t.start + 5000;
    t.median_length = 5000;
    t.confidence = confidence;
    t.opens = true;
    t.closes = true;
    t.features.f0_in = f0;
    t.features.f0_out = f0;
    t.features.level_in_db = level;
    t.features.level_out_db = level;
    return t;
}

class_follows evenly_followed() {
    class_follows f;
    for (auto& row : f.counts) {
        row.fill(10);
    }
    return f;
}

// The cheapest path, by trying every one.
double cheapest_by_trying_all(const std::vector<std::vector<take>>& slots, const class_follows& follows) {
    double best = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> at(slots.size(), 0);
    const std::function<void(std::size_t, double)> go = [&](std::size_t i, double so_far) {
        if (i == slots.size()) {
            best = std::min(best, so_far);
            return;
        }
        for (std::size_t j = 0; j < slots[i].size(); ++j) {
            at[i] = j;
            double c = so_far + target_cost(slots[i][j], i == 0, i + 1 == slots.size());
            if (i > 0) {
                c += join_cost(slots[i - 1][at[i - 1]], slots[i][j], follows);
            }
            go(i + 1, c);
        }
    };
    go(0, 0);
    return best;
}

// On random sentences of random takes (some of them recorded neighbours), the takes chosen cost what
// the cheapest path costs, and their costs add up to it.
TEST(UnitSelection, TheTakesChosenAreTheCheapestPathAndTheirCostsAddUpToIt) {
    std::mt19937 random(20261226);
    std::uniform_real_distribution<double> unit(0, 1);
    class_follows follows;
    for (auto& row : follows.counts) {
        for (int& n : row) {
            n = static_cast<int>(random() % 20);
        }
    }
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::vector<take>> slots(1 + random() % 5);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::size_t n = 1 + random() % 4;
            for (std::size_t j = 0; j < n; ++j) {
                // Words 10 apart per slot, so that take j of one slot is the recorded neighbour of take j of
                // the next, sometimes.
                take t = take_at(static_cast<int>(i + 10 * (j + random() % 2)), unit(random),
                                 static_cast<float>(80 + 300 * unit(random)),
                                 static_cast<float>(-40 * unit(random)));
                t.end = t.start + 1000 + static_cast<int>(random() % 9000);
                t.opens = unit(random) < 0.5;
                t.closes = unit(random) < 0.5;
                t.word_class = class_letter(static_cast<int>(random() % 6));
                for (float& m : t.features.mfcc_in) {
                    m = static_cast<float>(10 * unit(random));
                }
                t.features.mfcc_out = t.features.mfcc_in;
                slots[i].push_back(t);
            }
        }
        const std::vector<chosen_take> chosen = select_takes(slots, follows);
        ASSERT_EQ(chosen.size(), slots.size());
        double total = 0;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const take_costs& c = chosen[i].costs;
            EXPECT_DOUBLE_EQ(c.total, c.target + c.join);
            EXPECT_DOUBLE_EQ(c.target,
                             target_cost(slots[i][chosen[i].candidate], i == 0, i + 1 == slots.size()));
            total += c.total;
        }
        EXPECT_NEAR(total, cheapest_by_trying_all(slots, follows), 1e-9) << "trial " << trial;
    }
    EXPECT_TRUE(select_takes({}, follows).empty());
}

// Two takes said one after the other join at no cost, however far apart they sound, and so a run of the
// recording is kept over takes that fit each place a little better.
TEST(UnitSelection, TakesSaidTogetherJoinFreeAndKeepTheirRun) {
    const class_follows follows = evenly_followed();
    const take said_then = take_at(10, 0.8, 120, -30);
    const take said_next = take_at(11, 0.8, 240, -10);
    EXPECT_EQ(join_cost(said_then, said_next, follows), 0);
    take elsewhere = said_next;
    elsewhere.source = 1; // the same place of another recording is no neighbour
    EXPECT_GT(join_cost(said_then, elsewhere, follows), 0);
    const std::vector<std::vector<take>> slots = {{take_at(3, 0.9, 120, -30), said_then},
                                                  {said_next, take_at(40, 0.9, 120, -30)}};
    const std::vector<chosen_take> chosen = select_takes(slots, follows);
    EXPECT_EQ(chosen[0].candidate, 1U);
    EXPECT_EQ(chosen[1].candidate, 0U);
    EXPECT_EQ(chosen[1].costs.join, 0);
}

TEST(UnitSelection, AJoinCostsItsStepsInPitchLoudnessSpectrumAndGrammar) {
    class_follows follows = evenly_followed();
    const take base = take_at(1);
    const double even = join_cost(base, take_at(5), follows); // the grammar's cost alone
    EXPECT_GT(even, 0);
    const struct {
        const char* what;
        std::function<void(take&)> change;
        double more; // than the even join
    } cases[] = {
        {"a semitone up", [](take& t) { t.features.f0_in = 200 * std::pow(2.0F, 1.0F / 12); }, 0.5},
        {"an octave down, capped", [](take& t) { t.features.f0_in = 100; }, 3.0},
        {"unvoiced", [](take& t) { t.features.f0_in = 0; }, 0.5},
        {"6 dB louder", [](take& t) { t.features.level_in_db = -14; }, 1.5},
        {"a spectrum 10 away", [](take& t) { t.features.mfcc_in[3] = 10; }, 1.0},
        {"only the level coefficient changed", [](take& t) { t.features.mfcc_in[0] = 50; }, 0.0},
    };
    for (const auto& c : cases) {
        take next = take_at(5);
        c.change(next);
        EXPECT_NEAR(join_cost(base, next, follows) - even, c.more, 1e-4) << c.what;
    }
    // A class that never followed costs more than one that often did.
    follows.counts[0][1] = 0;
    follows.counts[0][2] = 100;
    take b = take_at(5);
    b.word_class = 'B';
    take c = take_at(5);
    c.word_class = 'C';
    EXPECT_GT(join_cost(base, b, follows), join_cost(base, c, follows));
}

TEST(UnitSelection, TheTargetWantsASentencesOwnEdgesASureTakeAndAUsualLength) {
    take inner = take_at(1);
    inner.opens = false;
    inner.closes = false;
    take sure = take_at(1);
    EXPECT_EQ(target_cost(sure, true, true), 0);
    EXPECT_DOUBLE_EQ(target_cost(inner, true, false), 1.0);
    EXPECT_DOUBLE_EQ(target_cost(inner, true, true), 2.0);
    EXPECT_DOUBLE_EQ(target_cost(inner, false, false), 0.0);
    take unsure = take_at(1, 0.25);
    EXPECT_DOUBLE_EQ(target_cost(unsure, false, false), 1.5);
    take twice_as_long = take_at(1);
    twice_as_long.end = twice_as_long.start + 10000;
    take half_as_long = take_at(1);
    half_as_long.end = half_as_long.start + 2500;
    EXPECT_NEAR(target_cost(twice_as_long, false, false), 1.5 * std::log(2.0), 1e-12);
    EXPECT_NEAR(target_cost(half_as_long, false, false), 1.5 * std::log(2.0), 1e-12);
    // The sentence's first word is taken from a take that opened one.
    const std::vector<chosen_take> chosen = select_takes({{inner, take_at(7)}}, evenly_followed());
    EXPECT_EQ(chosen[0].candidate, 1U);
    // Not so in the middle of a sentence, where a missing word stood before it.
    EXPECT_EQ(select_takes({{inner, take_at(7)}}, evenly_followed(), {}, false, false)[0].candidate, 0U);
}

TEST(UnitSelection, TheGrammarCountsFollowsWithinEachRecordingOnly) {
    const class_follows f =
        class_follows_of({'A', 'B', 'B', 'C', 'A'}, {false, false, false, true, false}, 3);
    EXPECT_EQ(f.classes, 3);
    EXPECT_EQ(f.counts[0][1], 1);
    EXPECT_EQ(f.counts[1][1], 1);
    EXPECT_EQ(f.counts[1][2], 0); // across two recordings
    EXPECT_EQ(f.counts[2][0], 1);
}

} // namespace
