#include "platform/progress.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace yammo;

TEST(LiveCounter, ShowsAPercentageAndErasesItWithoutAFootprint) {
    std::ostringstream out;
    {
        live_counter counter(out, true, std::chrono::milliseconds(0));
        counter.update(0.0);
        counter.update(0.0); // unchanged: nothing more
        counter.erase();
        counter.erase();
    }
    EXPECT_EQ(out.str(), "  0%\b\b\b\b    \b\b\b\b");

    std::ostringstream quiet;
    {
        live_counter counter(quiet, false, std::chrono::milliseconds(0));
        counter.update(0.5);
    }
    EXPECT_EQ(quiet.str(), "");

    std::ostringstream early;
    {
        live_counter counter(early, true, std::chrono::hours(1)); // a short step shows nothing
        counter.update(0.5);
    }
    EXPECT_EQ(early.str(), "");
}
