#include "platform/executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace yammo;

namespace {

// One thread, one item or one at a time: the caller does every item itself, in order, and is told the
// progress after each.
TEST(Executor, WithNothingToShareTheCallerDoesEveryItemInOrder) {
    struct row {
        int threads;
        std::size_t count;
        std::size_t at_once;
    };
    for (const row r : {row{1, 5, 0}, row{4, 1, 0}, row{4, 5, 1}}) {
        SCOPED_TRACE(testing::Message() << r.threads << " threads, " << r.count << " items, " << r.at_once);
        executor threads(r.threads);
        std::vector<std::size_t> order;
        std::vector<double> told;
        const auto caller = std::this_thread::get_id();
        bool elsewhere = false;
        threads.for_each(r.count,
                         [&](std::size_t k) {
                             order.push_back(k);
                             elsewhere = elsewhere || std::this_thread::get_id() != caller;
                         },
                         {.at_once = r.at_once, .progress = [&](double f) { told.push_back(f); }});
        EXPECT_FALSE(elsewhere);
        std::vector<std::size_t> expected(r.count);
        std::vector<double> fractions;
        for (std::size_t k = 0; k < r.count; ++k) {
            expected[k] = k;
            fractions.push_back(static_cast<double>(k + 1) / static_cast<double>(r.count));
        }
        EXPECT_EQ(order, expected);
        EXPECT_EQ(told, fractions);
    }
}

// What a corpus needs: items of very different length, no more at once than asked, and the progress told
// from the caller's thread alone, while the workers do every item.
TEST(Executor, ACallerThatIsToldTheProgressLeavesTheItemsToAtMostSoManyWorkers) {
    executor threads(6);
    for (const std::size_t at_once : {0UL, 2UL}) {
        SCOPED_TRACE(at_once);
        const std::size_t count = 40;
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        std::atomic<bool> on_caller{false};
        const auto caller = std::this_thread::get_id();
        std::vector<double> told;
        bool told_elsewhere = false;
        threads.for_each(count,
                         [&](std::size_t k) {
                             const int now = ++running;
                             int seen = most;
                             while (now > seen && !most.compare_exchange_weak(seen, now)) {
                             }
                             on_caller = on_caller || std::this_thread::get_id() == caller;
                             // A few long items among short ones.
                             std::this_thread::sleep_for(
                                 std::chrono::microseconds(k % 10 == 0 ? 20000 : 100));
                             ++runs[k];
                             --running;
                         },
                         {.at_once = at_once, .progress = [&](double f) {
                              told.push_back(f);
                              told_elsewhere = told_elsewhere || std::this_thread::get_id() != caller;
                          }});
        for (std::size_t k = 0; k < count; ++k) {
            ASSERT_EQ(runs[k], 1) << k;
        }
        EXPECT_FALSE(on_caller);
        EXPECT_FALSE(told_elsewhere);
        EXPECT_LE(most, at_once == 0 ? 6 : static_cast<int>(at_once));
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(told.back(), 1.0);
    }
}

// The counter moves on while a long item runs and nothing finishes.
TEST(Executor, TheProgressIsToldWhileALongItemRuns) {
    executor threads(2);
    std::mutex m;
    std::condition_variable changed;
    int told = 0;
    bool heard = false;
    threads.for_each(2,
                     [&](std::size_t k) {
                         if (k == 0) {
                             std::unique_lock g(m);
                             // Bounded only so that a fault fails the test rather than stopping the suite.
                             heard = changed.wait_for(g, std::chrono::seconds(60), [&] { return told >= 3; });
                         }
                     },
                     {.progress =
                          [&](double) {
                              {
                                  const std::lock_guard g(m);
                                  ++told;
                              }
                              changed.notify_all();
                          },
                      .every = std::chrono::milliseconds(1)});
    EXPECT_TRUE(heard);
}

// A call from inside an item (a recording's own measures, inside a corpus) finishes with every index run
// once, whether or not the outer call is told its progress, and a failure inside reaches the caller.
TEST(Executor, CallsInsideItemsFinishAndTheirFailuresReachTheCaller) {
    executor threads(4);
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told);
        std::vector<std::atomic<int>> runs(3 * 50);
        const sharing how{.progress = told ? progress_fn([](double) {}) : progress_fn()};
        threads.for_each(
            3,
            [&](std::size_t outer) {
                threads.for_each(50, [&](std::size_t inner) { ++runs[outer * 50 + inner]; });
            },
            how);
        for (const auto& r : runs) {
            ASSERT_EQ(r, 1);
        }
        EXPECT_THROW(threads.for_each(
                         3,
                         [&](std::size_t outer) {
                             threads.for_each(50, [&](std::size_t inner) {
                                 if (outer == 1 && inner == 7) {
                                     throw std::runtime_error("no");
                                 }
                             });
                         },
                         how),
                     std::runtime_error);
    }
}

// A corpus of one recording is one item, and the measures of that recording are shared out: a call inside
// it finds the workers free. Item 0 waits for item 1 to have begun, which only another thread can begin.
TEST(Executor, ACallInsideALoneItemSharesItsItems) {
    executor threads(3);
    std::mutex m;
    std::condition_variable changed;
    bool begun = false;
    bool met = false;
    threads.for_each(1, [&](std::size_t) {
        threads.for_each(2, [&](std::size_t k) {
            std::unique_lock g(m);
            if (k == 1) {
                begun = true;
                changed.notify_all();
            } else {
                met = changed.wait_for(g, std::chrono::seconds(60), [&] { return begun; });
            }
        });
    });
    EXPECT_TRUE(met);
}

} // namespace
