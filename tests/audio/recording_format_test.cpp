/*
 * Checks that recording_format_name tells a recording's format from its content, and gives an
 * empty string where there is nothing to name. The first test has libsndfile write one tone in
 * many formats and compares the names; the second tries paths that hold no recording or cannot be
 * looked into beforehand.
 */
#include "audio/recording_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include <sndfile.h>
#include <sys/stat.h>

#include "support/scratch_dir.h"
#include "support/small_samples.h"
#include "support/sndfile_writer.h"

using namespace yammo;

namespace {

// Every file is named .bin, so that only its bytes can tell its format.
TEST(RecordingFormat, IsNamedByWhatTheFileHoldsNotByItsName) {
    scratch_dir dir;
    const sample tone = pairs_of(4800, [](int i) { return static_cast<int>(8000 * std::sin(i * 0.06)); });
    // Plain, float and extended WAV share one name, while Vorbis and Opus, both in an Ogg
    // container, must be told apart. Opus is written at 48000 because it does not take 44100.
    const struct {
        int format;
        int rate;
        const char* expected;
    } cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, "wav"},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, "wav"},
        {SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 44100, "wav"},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, "flac"},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, "ogg"},
        {SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, "opus"},
        {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, "mp3"},
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, "aiff"},
        {SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44100, "caf"},
        {SF_FORMAT_W64 | SF_FORMAT_PCM_16, 44100, "w64"},
        {SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 44100, "rf64"},
        {SF_FORMAT_AU | SF_FORMAT_PCM_16, 44100, "au"}, // libsndfile's own name for one it alone knows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The format's number keeps the three files expected to be "wav" from overwriting each
        // other in the one directory.
        const std::string path =
            dir.file(std::string("recording-") + c.expected + "-" + std::to_string(c.format) + ".bin");
        ASSERT_TRUE(write_with_libsndfile(path, tone, c.format, c.rate));
        EXPECT_EQ(recording_format_name(path), c.expected);
    }
}

TEST(RecordingFormat, IsNotToldOfWhatCannotBeReadBeforehandOrIsNoRecording) {
    scratch_dir dir;
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before they are looked at.
    std::ofstream(dir.file("empty.wav")).flush();
    std::ofstream(dir.file("text.mp3")) << "not a recording at all, only some words\n";
    std::ofstream(dir.file("short.wav")) << "RIF"; // the WAV reader's to refuse, as a WAV
    ASSERT_EQ(::mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);
    // A FIFO with no writer would keep an opening reader waiting: it is never opened.
    EXPECT_EQ(recording_format_name(dir.file("fifo.wav")), "");
    EXPECT_EQ(recording_format_name(dir.file("missing.flac")), "");
    // The directory itself: a path that exists but is no file gives no name either.
    EXPECT_EQ(recording_format_name(dir.path().string()), "");
    EXPECT_EQ(recording_format_name(dir.file("empty.wav")), "");
    EXPECT_EQ(recording_format_name(dir.file("text.mp3")), "");
    // Three bytes of a RIFF header are enough for "wav". The extension is not what decides, as
    // empty.wav has the same one and gets no name.
    EXPECT_EQ(recording_format_name(dir.file("short.wav")), "wav");
}

} // namespace
