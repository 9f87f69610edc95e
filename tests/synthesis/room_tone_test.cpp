#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "analysis/room_tone.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// A room: steady noise under everything, words of tone over it, and the gaps an editor left as digital
// silence between some of them.
sample room_recording() {
    std::mt19937 noise(7);
    std::normal_distribution<double> hiss(0, 60);
    sample s;
    const auto add = [&](double seconds, double tone_hz, bool room) {
        for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
            const double room_sound = room ? hiss(noise) : 0;
            const double voice =
                tone_hz > 0 ? 9000 * std::sin(2 * std::numbers::pi * tone_hz * i / 44100) : 0;
            const int v = static_cast<int>(std::lround(room_sound + voice));
            s.add_pair(v, v);
        }
    };
    for (int k = 0; k < 14; ++k) {
        add(0.45, 200 + 90 * (k % 6), true);
        add(0.12 + 0.02 * (k % 4), 0, k % 2 == 0); // every other gap is an edit: digital silence
    }
    add(0.8, 0, true); // the room alone, the quietest stretch that is not an edit
    return s;
}

TEST(RoomTone, TheQuietestStretchIsTheRoomNotAnEditsSilence) {
    const sample s = room_recording();
    const room_tone tone = find_room_tone(s);
    ASSERT_EQ(tone.length, room_tone_pairs);
    EXPECT_GE(tone.start, s.getLength() - static_cast<int>(0.8 * 44100) - 882);
    EXPECT_LE(tone.start + tone.length, s.getLength());
    EXPECT_EQ(find_room_tone(sample()).length, 0) << "too short to have one";
}

// The longest run of pairs that are both exactly zero.
int longest_silence(const sample& s) {
    int longest = 0;
    int run = 0;
    for (int i = 0; i < s.getLength(); ++i) {
        run = s.getLeft(i) == 0 && s.getRight(i) == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(RoomTone, NoGapOfTheOutputIsDigitalSilence) {
    scratch_dir dir;
    write_wav(dir.file("room.wav"), room_recording());
    const std::vector<std::string> args{"-q",     "-s", "8",      "--exact", "-p",
                                        "--fade", "10", "--seed", "3",       "room.wav"};
    auto plain = args;
    plain.insert(plain.begin(), {"-o", "plain.wav"});
    ASSERT_EQ(run_yammo(dir.path(), "", plain).status, 0);
    auto filled = args;
    filled.insert(filled.begin(), {"--room-tone", "-o", "filled.wav"});
    const auto r = run_yammo(dir.path(), "", filled);
    ASSERT_EQ(r.status, 0) << r.err;
    const sample without = read_recording(dir.file("plain.wav"));
    const sample with = read_recording(dir.file("filled.wav"));
    ASSERT_GT(longest_silence(without), 441) << "the fixture has gaps to fill";
    EXPECT_LE(longest_silence(with), 441) << "no run of more than 10 ms of zeros";
    ASSERT_EQ(with.getLength(), without.getLength());
    for (int i = 0; i < with.getLength(); ++i) {
        if (without.getLeft(i) != 0 || without.getRight(i) != 0) {
            // What was sound stays exactly as it was; only silence is filled.
            ASSERT_TRUE(with.getLeft(i) == without.getLeft(i) || without.getLeft(i) == 0) << i;
        }
    }
}

} // namespace
