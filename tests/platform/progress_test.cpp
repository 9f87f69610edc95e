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

// Where no figure is live, a step told by log_as has a line at each tenth it passes, however its
// fractions come; the other steps, and every step of a counter that is not logged, say nothing.
TEST(LiveCounter, LogsALineAtEachTenthOfALoggedStepWhereItIsNotLive) {
    const auto told = [](bool live, bool logged, bool named) {
        std::ostringstream out;
        live_counter counter(out, live, std::chrono::milliseconds(0), logged);
        counter.update(0.5); // before the step is named
        counter.restart();
        if (named) {
            counter.log_as("recognising words");
        }
        for (const double f : {0.05, 0.1, 0.15, 0.34, 0.34, 1.0, 1.0}) {
            counter.update(f);
        }
        counter.restart(); // the next step is not logged
        counter.update(0.5);
        return out.str();
    };
    EXPECT_EQ(told(false, true, true), "yammo: recognising words: 10 %\nyammo: recognising words: 30 %\n"
                                       "yammo: recognising words: 100 %\n");
    EXPECT_EQ(told(false, true, false), "");
    EXPECT_EQ(told(false, false, true), "");
    EXPECT_EQ(told(true, true, true).find("yammo:"), std::string::npos); // the live figure instead

    // Behind a transcript's unfinished step text, the first line starts a line of its own.
    std::ostringstream shared;
    live_counter counter(shared, false, std::chrono::milliseconds(0), true, true);
    counter.log_as("recognising words");
    counter.update(0.5);
    counter.update(1);
    EXPECT_EQ(shared.str(), "\nyammo: recognising words: 50 %\nyammo: recognising words: 100 %\n");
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
