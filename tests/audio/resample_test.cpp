#include "audio/resample.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/small_samples.h"

using namespace yammo;

namespace {

// Converts `source` in blocks of `block` pairs, as the readers do.
sample convert_in_blocks(const sample& source, int channels, int block) {
    rate_converter converter(48000, 44100, channels);
    sample result;
    for (int at = 0; at < source.getLength(); at += block) {
        sample part;
        part.append_from(source, at, std::min(block, source.getLength() - at));
        converter.convert(part, result);
    }
    converter.finish(result);
    return result;
}

// The two channels are converted by one converter, each by a filter of its own: neither may leak into
// the other, and the result must not depend on the blocks.
TEST(Resample, EachChannelKeepsItsOwnToneWhateverTheBlocks) {
    sample stereo;
    sample left_only;
    for (int i = 0; i < 3 * 48000; ++i) {
        const auto l = static_cast<std::int32_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * i / 48000)));
        const auto r = static_cast<std::int32_t>(std::lround(30000 * std::sin(2 * M_PI * 1000 * i / 48000)));
        stereo.add_pair(l, r);
        left_only.add_pair(l, l);
    }
    const sample whole = convert_in_blocks(stereo, 2, stereo.getLength()); // in one block
    EXPECT_NEAR(whole.getLength(), 3 * 44100, 2);
    EXPECT_NEAR(sign_changes(whole), 3 * 2 * 440, 4);
    EXPECT_NEAR(sign_changes(whole, true), 3 * 2 * 1000, 4);

    const sample small_blocks = convert_in_blocks(stereo, 2, 1000); // small: one after the other
    const sample mono = convert_in_blocks(left_only, 1, 4096);
    ASSERT_EQ(small_blocks.getLength(), whole.getLength());
    ASSERT_EQ(mono.getLength(), whole.getLength());
    int peak = 0;
    for (int i = 0; i < whole.getLength(); ++i) {
        ASSERT_EQ(small_blocks.getLeft(i), whole.getLeft(i)) << i;
        ASSERT_EQ(small_blocks.getRight(i), whole.getRight(i)) << i;
        ASSERT_EQ(mono.getLeft(i), whole.getLeft(i)) << i;
        ASSERT_EQ(mono.getRight(i), whole.getLeft(i)) << i;
        peak = std::max(peak, std::abs(whole.getRight(i)));
    }
    EXPECT_NEAR(peak, 30000, 150) << "the level must survive";
}

} // namespace
