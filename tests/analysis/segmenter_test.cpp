/*
 * Checks that each listed segmenter name opens a segmenter reporting that name, and that any other
 * name throws an error that lists the valid ones.
 */
#include "analysis/segmenter.h"

#include <gtest/gtest.h>

#include <string>

#include "error.h"

using namespace yammo;

TEST(Segmenter, EachNameOpensTheSegmenterOfThatNameAndAnyOtherIsRefusedWithTheNames) {
    for (const char* name : {"threshold", "auto", "recogniser"}) {
        EXPECT_EQ(open_segmenter(name, {})->name(), name);
    }
    EXPECT_EQ(segmenter_names(), (std::vector<std::string_view>{"threshold", "auto", "recogniser"}));
    // Matching is exact: the empty name, a capital, another spelling and a trailing space are all
    // refused.
    for (const char* name : {"", "Threshold", "recognizer", "auto "}) {
        SCOPED_TRACE(name);
        try {
            open_segmenter(name, {});
            ADD_FAILURE() << "opened";
        } catch (const yammo_error& e) {
            EXPECT_EQ(std::string(e.what()), "no segmenter is called " + quoted_name(name) +
                                                 "; the segmenters are threshold, auto and recogniser");
        }
    }
}
