#include <gtest/gtest.h>

#include <cstdlib>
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
        // One at the start, one inside, one that runs past the end and on from pair 0, and one pair.
        std::vector<source_stretch> wanted{{0, 0, 100}, {0, n / 3, 5000}, {0, n - 40, 90}, {0, n / 2, 1}};
        for (int k = 1; k < 40; ++k) { // and stretches all through it, as the words of an output lie
            wanted.push_back({0, static_cast<int>(static_cast<std::int64_t>(n) * k / 40) + k * 37, 700});
        }
        const sample gathered = gather_stretches(sources, wanted);
        int at = 0;
        for (const source_stretch& s : wanted) {
            ASSERT_EQ(s.at, at);
            for (int i = 0; i < s.count; ++i) {
                const int k = (s.from + i) % n;
                ASSERT_EQ(gathered.getLeft(at + i), whole.getLeft(k)) << "pair " << k;
                ASSERT_EQ(gathered.getRight(at + i), whole.getRight(k)) << "pair " << k;
            }
            at += s.count;
        }
        EXPECT_EQ(gathered.getLength(), at);
    }
}

TEST_F(Stretches, ARecordingThatNoLongerHoldsItsPairsIsNamed) {
    const int n = read_recording(dir.file("tones.wav")).getLength();
    for (const int claimed : {n + 1000, n - 1000}) {
        std::vector<source_stretch> wanted{{0, 10, 10}};
        try {
            gather_stretches({{dir.file("tones.wav"), claimed}}, wanted);
            ADD_FAILURE() << "read a recording of another length";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("has it changed since?"), std::string::npos) << e.what();
        }
    }
}

} // namespace
