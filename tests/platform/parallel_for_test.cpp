/*
 * Runs parallel_for with several thread counts and checks that its body is called once for each
 * index, that an exception thrown in the body reaches the caller, and that one call may be made
 * inside another.
 */
#include "platform/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace yammo;

namespace {

class ParallelFor : public testing::Test {
  protected:
    // The count given to use_threads belongs to no object and would carry over into the next test.
    // TearDown runs even when an ASSERT has left the test early.
    void TearDown() override { use_threads(0); }
};

TEST_F(ParallelFor, EveryIndexRunsOnceOnAnyNumberOfThreadsAndOneMeansTheCallersOwn) {
    for (const int jobs : {1, 2, 7, 0}) {
        SCOPED_TRACE(jobs);
        use_threads(jobs);
        // Counts 0, 1 and 5 are below the 7 threads asked for, so there are fewer indices than
        // threads.
        for (const std::size_t count : {0UL, 1UL, 5UL, 1000UL}) {
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> elsewhere{false};
            const auto caller = std::this_thread::get_id();
            parallel_for(count, [&](std::size_t k) {
                ++runs[k];
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
            });
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_EQ(runs[k], 1) << k << " of " << count;
            }
            if (jobs == 1) {
                EXPECT_FALSE(elsewhere);
            }
        }
    }
}

TEST_F(ParallelFor, AnExceptionReachesTheCallerAndTheThreadsServeTheNextCall) {
    use_threads(4);
    EXPECT_THROW(parallel_for(1000,
                              [&](std::size_t k) {
                                  if (k == 3) {
                                      throw std::runtime_error("no");
                                  }
                              }),
                 std::runtime_error);
    std::atomic<int> sum{0};
    parallel_for(100, [&](std::size_t k) { sum += static_cast<int>(k); });
    // 0 + 1 + ... + 99 = 99 * 100 / 2 = 4950.
    EXPECT_EQ(sum, 4950);
}

TEST_F(ParallelFor, ACallInsideACallRunsEachOfItsIndicesOnce) {
    use_threads(3);
    std::vector<std::atomic<int>> runs(64);
    parallel_for(8, [&](std::size_t outer) {
        // Each pair has a slot of its own: outer 2, inner 5 counts in runs[21].
        parallel_for(8, [&](std::size_t inner) { ++runs[outer * 8 + inner]; });
    });
    for (const auto& r : runs) {
        EXPECT_EQ(r, 1);
    }
}

} // namespace
