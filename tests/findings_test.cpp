/*
 * Checks the wording of print_summary on findings filled in by hand, with no recording and no
 * analysis behind them. Each test sets the common fields once and changes only what its rows vary.
 */
#include "findings.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace yammo;

namespace {

TEST(Summary, ShowsTheClassBoundsOrSaysThatTheBandsHaveNoWidth) {
    findings f;
    f.words = 3;
    f.mean_word_seconds = 0.5;
    f.bound = 1500;
    struct {
        const char* name;
        // The width is a sixth of the distance from min to max: (500 - 200) / 6 = 50 puts the five
        // bounds at 250 to 450, and (0 - 500) / 6 gives -83.3. A width of zero or less leaves no
        // bounds to show.
        float min_freq, max_freq, band_width;
        std::string line;
    } const cases[] = {
        {"six bands", 200, 500, 50,
         "class bounds: 250.0, 300.0, 350.0, 400.0, 450.0 Hz (bands from 200.0 to 500.0 Hz)\n"},
        {"the top clipped below the bottom", 500, 0, -83.3F,
         "class bounds: none, every word is F (bands from 500.0 to 0.0 Hz)\n"},
        {"all words alike", 300, 300, 0,
         "class bounds: none, every word is F (bands from 300.0 to 300.0 Hz)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.bands = {c.min_freq, c.max_freq, c.band_width};
        std::ostringstream out;
        print_summary(f, out);
        EXPECT_EQ(out.str(), "found 3 words (mean 0.50 s) and 0 pauses; threshold 1500\n" + c.line);
    }
}

// A recognised run's words are decided by no threshold, whatever the request's bound: the summary says the
// recogniser, and the speech band's levels when -t auto's activity took part.
TEST(Summary, ARecognisedRunNamesTheRecogniserAndNoThreshold) {
    findings f;
    f.words = 2;
    f.mean_word_seconds = 0.25;
    f.bound = 1500;
    f.recognised = true;
    // Neither this bound nor the 1500 above may show up in the line; the noise floor and speech
    // level appear only in the automatic row.
    f.measured = {.noise_floor = 12, .speech = 3400, .bound = 215};
    const struct {
        bool automatic;
        std::string line;
    } cases[] = {
        {false, "found 2 words (mean 0.25 s) and 0 pauses; words by the recogniser\n"},
        {true, "found 2 words (mean 0.25 s) and 0 pauses; words by the recogniser, within -t auto's speech "
               "activity (speech band: noise floor 12, speech 3400)\n"},
    };
    for (const auto& c : cases) {
        f.threshold.automatic = c.automatic;
        std::ostringstream out;
        print_summary(f, out);
        // Only the first line is compared, since the bands are not set here. Without any newline,
        // npos + 1 wraps to 0 and the empty string fails the comparison.
        EXPECT_EQ(out.str().substr(0, out.str().find('\n') + 1), c.line);
    }
}

} // namespace
