#include "cli/run_request_of.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "analysis/adaptive_segmentation.h"

using namespace yammo;

// The adaptive analysis cuts its words with a margin of its own; --pad replaces it, 0 included, and
// the fixed threshold and the recogniser, whose bounds are not the activity's, have none.
TEST(RunRequestOf, TheAdaptiveAnalysisHasAMarginOfItsOwnThatPadReplaces) {
    struct {
        std::vector<const char*> args;
        int pad_ms;
    } const cases[] = {
        {{"-t", "auto"}, auto_margin_ms},
        {{"-t", "auto", "--pad", "0"}, 0},
        {{"-t", "auto", "--pad", "80"}, 80},
        {{"--threshold", "1500"}, 0},
        {{"--threshold", "1500", "--pad", "20"}, 20},
        {{"-t", "auto", "--recognise"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<const char*> argv{"yammo"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("talk.wav");
        std::ostringstream out;
        std::ostringstream err;
        const auto parsed = parse_options(static_cast<int>(argv.size()), argv.data(), out, err);
        ASSERT_TRUE(std::holds_alternative<batch_options>(parsed)) << err.str();
        EXPECT_EQ(analysis_settings_of(std::get<batch_options>(parsed)).edges.pad_pairs,
                  pairs_of_ms(c.pad_ms));
    }
}
