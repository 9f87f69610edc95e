#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/stretches.h"
#include "support/scratch_dir.h"
#include "support/tones_test.h"

using namespace yammo;

namespace {

class Stretches : public tones_test {};

// Every way a recording may be stored: the stretches read from it are the pairs the whole read gives,
// whether they are read by seeking or by decoding it all.
TEST_F(Stretches, AreThePairsOfTheWholeRecordingInEveryFormat) {
    struct {
        const char* file;
        const char* made_by; // from tones.wav, in the scratch folder
        bool seeks;
    } const cases[] = {
        {"tones.wav", "", true},
        {"tones.flac", "sox -q tones.wav tones.flac", true},
        // STREAMINFO's block sizes 0: libFLAC will not seek in it, so it is read whole after all.
        {"no_block_sizes.flac",
         "sox -q tones.wav no_block_sizes.flac && "
         "head -c 4 /dev/zero | dd of=no_block_sizes.flac bs=1 seek=8 conv=notrunc status=none",
         true},
        {"mono.wav", "sox -q tones.wav -c 1 mono.wav", true},
        {"tones24.wav", "sox -q tones.wav -b 24 tones24.wav", true},
        {"tones.aiff", "sox -q tones.wav tones.aiff", true},
        {"tones48.flac", "sox -q tones.wav -r 48000 tones48.flac", false},
        {"tones.mp3", "ffmpeg -v error -i tones.wav tones.mp3", true},
        {"tones.ogg", "sox -q tones.wav tones.ogg", false},
        {"tones48.mp3", "ffmpeg -v error -i tones.wav -ar 48000 tones48.mp3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (*c.made_by != '\0') {
            ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + c.made_by).c_str()), 0);
        }
        const sample whole = read_recording(dir.file(c.file));
        const int n = whole.getLength();
        const std::vector<stretch_source> sources{{dir.file(c.file), n}};
        EXPECT_EQ(read_by_seeking(sources[0]), c.seeks);
        // One at the start, one inside, one that runs past the end and on from pair 0, one pair, and one
        // asked for twice.
        std::vector<source_stretch> wanted{
            {0, 0, 100}, {0, n / 3, 5000}, {0, n - 40, 90}, {0, n / 2, 1}, {0, n / 3, 5000}};
        for (int k = 1; k < 40; ++k) { // and stretches all through it, as the words of an output lie
            wanted.push_back({0, static_cast<std::int64_t>(n) * k / 40 + k * 37, 700});
        }
        const drawn_stretches drawn(sources, wanted);
        EXPECT_EQ(drawn.pairs(0), n);
        std::vector<sample::value> scratch;
        const auto expect_pairs = [&](std::int64_t from, std::int64_t count) {
            const std::span<const sample::value> got = drawn.stretch(0, from, count, scratch);
            ASSERT_EQ(got.size(), static_cast<std::size_t>(2 * count));
            for (std::int64_t i = 0; i < count; ++i) {
                const auto k = static_cast<int>((from + i) % n);
                ASSERT_EQ(got[2 * static_cast<std::size_t>(i)], whole.getLeft(k)) << "pair " << k;
                ASSERT_EQ(got[2 * static_cast<std::size_t>(i) + 1], whole.getRight(k)) << "pair " << k;
            }
        };
        for (const source_stretch& s : wanted) {
            expect_pairs(s.from, s.count);
        }
        expect_pairs(n / 3 + 100, 300); // a part of one read, as a word lies inside its widened cut
        EXPECT_THROW(drawn.stretch(0, n / 3 + 4000, 2000, scratch), std::logic_error); // not all drawn
        EXPECT_THROW(drawn.stretch(1, 0, 1, scratch), std::logic_error);
    }
}

TEST_F(Stretches, ARecordingThatNoLongerHoldsItsPairsIsNamed) {
    const int n = read_recording(dir.file("tones.wav")).getLength();
    for (const int claimed : {n + 1000, n - 1000}) {
        try {
            const drawn_stretches drawn({{dir.file("tones.wav"), claimed}}, {{0, 10, 10}});
            ADD_FAILURE() << "read a recording of another length";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("has it changed since?"), std::string::npos) << e.what();
        }
    }
}

} // namespace
