/*
 * Runs a table of Range header values and resource sizes through range_of and checks the kind,
 * first byte and count of each result. A header that can't be used as a single byte range yields
 * the whole resource, while a well-formed range that holds no byte of it is unsatisfiable.
 */
#include <gtest/gtest.h>

#include <string>

#include "serve/byte_ranges.h"

using namespace yammo;

namespace {

TEST(ByteRanges, OneRangeIsClampedToTheEndAndOnePastItCannotBeHad) {
    using k = byte_range;
    const struct {
        const char* header;
        std::uint64_t size;
        byte_range::kind_of kind;
        std::uint64_t first;
        // The end named in a header is inclusive, so 0-9 counts 10 bytes; a suffix counts back
        // from the end, so -10 of 100 starts at 90.
        std::uint64_t count;
    } cases[] = {
        {"", 100, k::whole, 0, 100},
        {"bytes=0-9", 100, k::part, 0, 10},
        {"bytes=90-", 100, k::part, 90, 10},
        {"bytes=90-1000", 100, k::part, 90, 10},
        {"bytes=99-99", 100, k::part, 99, 1},
        {"bytes=-10", 100, k::part, 90, 10},
        {"bytes=-1000", 100, k::part, 0, 100},
        {"bytes=100-", 100, k::unsatisfiable, 0, 0},
        {"bytes=999999999999-", 100, k::unsatisfiable, 0, 0},
        {"bytes=-0", 100, k::unsatisfiable, 0, 0},
        {"bytes=0-", 0, k::unsatisfiable, 0, 0},
        // Read as the whole: several ranges, another unit, or what is no range.
        {"bytes=0-1,5-6", 100, k::whole, 0, 100},
        {"items=0-9", 100, k::whole, 0, 100},
        {"bytes=9-0", 100, k::whole, 0, 100},
        {"bytes=a-9", 100, k::whole, 0, 100},
        {"bytes=1-2x", 100, k::whole, 0, 100},
        {"bytes=+1-2", 100, k::whole, 0, 100},
        {"bytes=99999999999999999999999-", 100, k::whole, 0, 100},
        {"bytes=-", 100, k::whole, 0, 100},
        {"bytes=5", 100, k::whole, 0, 100},
    };
    for (const auto& c : cases) {
        const byte_range r = range_of(c.header, c.size);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        EXPECT_EQ(r.first, c.first) << c.header;
        EXPECT_EQ(r.count, c.count) << c.header;
    }
}

} // namespace
