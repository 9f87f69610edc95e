#include "report/contrast.h"

#include <gtest/gtest.h>

#include "report/html_figures.h"

using namespace yammo;

namespace {

TEST(Contrast, TheRatiosAreWcagsOwn) {
    EXPECT_NEAR(contrast_ratio("#000000", "#ffffff"), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio("#ffffff", "#ffffff"), 1.0, 1e-9);
    EXPECT_NEAR(contrast_ratio("#767676", "#ffffff"), 4.54, 0.01); // the lightest grey that passes AA
    EXPECT_NEAR(contrast_ratio("#ffffff", "#767676"), 4.54, 0.01);
}

TEST(Contrast, EveryClassReadsAsTextOnThePageAndEveryFillCarriesALetterThatReads) {
    for (int c = 0; c < max_class_count; ++c) {
        const char letter = class_letter(c);
        SCOPED_TRACE(letter);
        const std::string text = html_figures::text_colour(letter);
        EXPECT_GE(contrast_ratio(text, "#ffffff"), readable_contrast) << text;
        const char* fill = html_figures::class_colours[c];
        EXPECT_GE(contrast_ratio(text_on(fill), fill), readable_contrast) << fill;
        const std::string faded = over_white(fill, 0.25);
        EXPECT_GE(contrast_ratio(text_on(faded), faded), readable_contrast) << faded;
    }
    // A dark colour that already reads is kept as it is.
    EXPECT_EQ(readable_on("#1f3b5c", "#ffffff"), "#1f3b5c");
}

TEST(Contrast, LabelsAreSpreadApartInOrderAndStayInside) {
    const struct {
        std::vector<double> wanted;
        std::vector<double> placed;
    } cases[] = {
        {{10, 50, 90}, {10, 50, 90}},   // far enough apart: where they were wanted
        {{40, 41, 42}, {31, 41, 51}},   // a pile around one place, spread about it
        {{0, 1, 2}, {5, 15, 25}},       // at the left edge
        {{99, 100, 100}, {75, 85, 95}}, // at the right
        {{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},
         {5, 14, 23, 32, 41, 50, 59, 68, 77, 86, 95}}, // too many
    };
    for (const auto& c : cases) {
        const std::vector<double> placed = spread_labels(c.wanted, 10, 5, 95);
        ASSERT_EQ(placed.size(), c.placed.size());
        for (std::size_t k = 0; k < placed.size(); ++k) {
            EXPECT_NEAR(placed[k], c.placed[k], 1e-9) << ::testing::PrintToString(c.wanted) << " at " << k;
        }
    }
}

} // namespace
