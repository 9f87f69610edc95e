#include "analysis/pitch_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "audio/sample_rate.h"
#include "error.h"

using namespace yammo;

namespace {

// Half a second of a sine at 220 Hz, after a lead pair that no word holds.
sample tone_word() {
    sample s;
    s.add_pair(3000, -3000);
    for (int i = 0; i < SAMPLE_RATE / 2; ++i) {
        const auto v =
            static_cast<int>(std::lround(10000 * std::sin(2 * std::numbers::pi * 220.0 * i / SAMPLE_RATE)));
        s.add_pair(v, v);
    }
    return s;
}

} // namespace

TEST(PitchMeter, EachNameOpensTheMeterOfThatNameAndAnyOtherIsRefusedWithTheNames) {
    for (const char* name : {"zc", "f0"}) {
        EXPECT_EQ(open_pitch_meter(name)->name(), name);
    }
    EXPECT_EQ(pitch_meter_names(), (std::vector<std::string_view>{"zc", "f0"}));
    for (const char* name : {"", "F0", "yin"}) {
        SCOPED_TRACE(name);
        try {
            open_pitch_meter(name);
            ADD_FAILURE() << "opened";
        } catch (const yammo_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "no pitch meter is called " + quoted_name(name) + "; the pitch meters are zc and f0");
        }
    }
}

// The crossings leave no voiced flags (not even stale ones) and tell one step; F0 flags the word voiced
// and finds its pitch, after the crossings' step as an F0 run's transcript has always shown it.
TEST(PitchMeter, CrossingsAndF0EachSetTheWordsFrequencyAndTellTheirSteps) {
    const sample input = tone_word();
    struct row {
        const char* name;
        std::vector<bool> voiced;
        const char* transcript;
    };
    const row rows[] = {
        {"zc", {}, "calculating frequencies of words...done.\n"},
        {"f0",
         {true},
         "calculating frequencies of words...done.\ncalculating fundamental frequencies of words...done.\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<werd> words{{1, input.getLength() - 1, 0.0F}};
        std::vector<bool> voiced{false, true};
        std::ostringstream out;
        open_pitch_meter(r.name)->measure(input, {}, words, voiced, out);
        EXPECT_EQ(voiced, r.voiced);
        EXPECT_EQ(out.str(), r.transcript);
        EXPECT_NEAR(words[0].get_freq(), 220.0, 220.0 * 0.05);
    }
}
