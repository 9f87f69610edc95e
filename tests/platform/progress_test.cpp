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

TEST(StreamedCounter, ShowsEachNewSecondOnOneLineAndComesBackAfterAnErase) {
    std::ostringstream out;
    {
        streamed_counter counter(out, true);
        counter.show(0.5);
        counter.show(0.9); // the same second: nothing more
        counter.show(3725.2);
        counter.erase();
        counter.erase();
        counter.show(3725.3); // a line of other text came: shown again
    }
    const std::string blank = "\r                          \r";
    EXPECT_EQ(out.str(), "\rstreamed 0:00:00\rstreamed 1:02:05" + blank + "\rstreamed 1:02:05" + blank);

    std::ostringstream quiet;
    {
        streamed_counter counter(quiet, false);
        counter.show(10);
    }
    EXPECT_EQ(quiet.str(), "");
}
