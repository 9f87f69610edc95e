#include "audio/output_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "audio/compressed_encoder.h"
#include "error.h"
#include "support/scratch_dir.h"

using namespace yammo;

namespace {

// Three seconds of a gliding tone, more than one of the encoders' blocks.
sample glide() {
    sample pairs;
    for (int i = 0; i < 3 * 44100; ++i) {
        const double t = i / 44100.0;
        const auto v = static_cast<int>(8000 * std::sin(2 * M_PI * (200 + 100 * t) * t));
        pairs.add_pair(v, -v / 2);
    }
    return pairs;
}

std::string encoded_in_memory(const sample& pairs, output_format format, output_shape shape) {
    compressed_encoder encoder(format, "memory", shape);
    hand_on(pairs.pair_values(), static_cast<std::size_t>(pairs.getLength()), encoder);
    return encoder.finish();
}

// The encoders go back over the file for their headers (FLAC's stream info, MP3's info frame, AIFF's
// and WAV's sizes): written into the temporary file, they must make the bytes they make in memory.
TEST(OutputFile, AnEncodedFileHoldsTheBytesItsEncoderMakesInMemoryAndNothingBeforeItsCommit) {
    const sample pairs = glide();
    const struct {
        output_format format;
        output_shape shape;
    } cases[] = {{output_format::flac, {}},
                 {output_format::mp3, {}},
                 {output_format::aiff, {}},
                 {output_format::wav, {48000, 1}},
                 {output_format::flac, {22050, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(format_name(c.format) + " at " + std::to_string(c.shape.rate));
        scratch_dir dir;
        const std::string path = dir.file("out." + format_name(c.format));
        auto out = open_output(c.format, path, c.shape, pairs.getLength());
        hand_on(pairs.pair_values(), static_cast<std::size_t>(pairs.getLength()), *out);
        EXPECT_FALSE(std::filesystem::exists(path));
        out->commit();
        EXPECT_EQ(read_bytes(path), encoded_in_memory(pairs, c.format, c.shape));
    }
}

TEST(OutputFile, ANewFileForACutIsNamedOnlyWhenCommittedAndNeverOverAnother) {
    const sample pairs = glide();
    scratch_dir dir;
    const std::string path = dir.file("cut.flac");
    auto file = write_new_file(pairs.pair_values(), 1000, output_format::flac, {}, path);
    EXPECT_FALSE(std::filesystem::exists(path));
    file->commit();
    EXPECT_EQ(read_recording(path).getLength(), 1000);
    EXPECT_THROW(write_new_file(pairs.pair_values(), 1000, output_format::flac, {}, path), yammo_error);
}

} // namespace
