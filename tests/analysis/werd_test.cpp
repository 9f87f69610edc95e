#include "analysis/werd.h"

#include <gtest/gtest.h>

using namespace yammo;

TEST(Werd, IsBornUnclassifiedWithItsLengthAndSettersTouchOneFieldOnly) {
    werd w(100, 1100, 0.0F);
    EXPECT_EQ(w.get_length(), 1000);
    EXPECT_EQ(w.get_word_class(), ' ');
    w.set_end(2000);
    EXPECT_EQ(w.get_length(), 1000);

    const werd classified(100, 1100, 440.5F, 'C');
    EXPECT_EQ(classified.get_word_class(), 'C');
    EXPECT_EQ(classified.get_freq(), 440.5F);
}
