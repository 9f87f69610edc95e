/*
 * Checks that a werd's length follows from its bounds as end minus start, and that moving those
 * bounds leaves its frequency and class untouched.
 */
#include "analysis/werd.h"

#include <gtest/gtest.h>

using namespace yammo;

TEST(Werd, IsBornUnclassifiedWithItsLengthAndItsLengthFollowsItsBounds) {
    werd w(100, 1100, 0.0F);
    EXPECT_EQ(w.get_length(), 1000);
    EXPECT_EQ(w.get_word_class(), ' ');
    w.set_freq(220.0F);
    w.set_word_class('B');
    w.set_bounds(500, 2500);
    EXPECT_EQ(w.get_start(), 500);
    EXPECT_EQ(w.get_end(), 2500);
    EXPECT_EQ(w.get_length(), 2000);
    EXPECT_EQ(w.get_freq(), 220.0F); // the stretch moves; what was measured of the place stays
    EXPECT_EQ(w.get_word_class(), 'B');

    // The optional fourth argument sets the class at once.
    const werd classified(100, 1100, 440.5F, 'C');
    EXPECT_EQ(classified.get_word_class(), 'C');
    EXPECT_EQ(classified.get_freq(), 440.5F);
}
