/*
 * Checks that memory_budget keeps a taker waiting until what is held leaves it room, and that
 * analysis_bytes gives one figure for a second of sound however the file stores it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "corpus/memory_budget.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

TEST(MemoryBudget, AnAnalysisWaitsForRoomButOneAloneAlwaysGoesAhead) {
    memory_budget budget(100);
    budget.take(150); // more than the whole budget, with nothing else held
    std::atomic<bool> second_started{false};
    std::thread second([&] {
        budget.take(60);
        second_started = true;
        budget.give_back(60);
    });
    // A second thread that is merely slow to start passes this check too: a wrong admission shows
    // only if it happens within these 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second_started) << "started while the first held more than the budget";
    budget.give_back(150);
    second.join();
    EXPECT_TRUE(second_started);

    budget.take(40);
    budget.take(60); // both fit
    budget.give_back(40);
    budget.give_back(60);
}

TEST(MemoryBudget, AnAnalysisIsReckonedByItsPairsAt44100WhateverItsRateAndChannels) {
    scratch_dir dir;
    const std::string in = "cd '" + dir.path().string() + "' && ";
    ASSERT_EQ(std::system((in + "sox -q -n -r 44100 -c 2 -b 16 cd.wav synth 1 sine 300 && "
                                "sox -q -n -r 22050 -c 1 -b 16 half.wav synth 1 sine 300 && "
                                "sox -q cd.wav cd.flac")
                              .c_str()),
              0);
    const std::uint64_t second = analysis_bytes(dir.file("cd.wav"));
    // Above 176400 and below 529200, though half.wav holds just 22050 mono samples: the figure
    // cannot follow from the samples as stored.
    EXPECT_GT(second, 44100U * 4);
    EXPECT_LT(second, 44100U * 4 * 3);
    EXPECT_EQ(analysis_bytes(dir.file("half.wav")), second);
    EXPECT_EQ(analysis_bytes(dir.file("cd.flac")), second);
}

} // namespace
