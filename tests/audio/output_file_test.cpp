#include "audio/output_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "audio/compressed_encoder.h"
#include "audio/shape_conversion.h"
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

// Hands `pairs` to a file of `format` at `shape`, converted to its rate and channels on the way.
void write_shaped(const sample& pairs, output_format format, output_shape shape, pair_sink& file) {
    shape_conversion shaped(file_shape(format, shape), shape_values::rounded, file);
    hand_on(pairs.pair_values(), static_cast<std::size_t>(pairs.getLength()), shaped);
    shaped.finish();
}

std::string encoded_in_memory(const sample& pairs, output_format format, output_shape shape) {
    compressed_encoder encoder(format, "memory", shape);
    write_shaped(pairs, format, shape, encoder);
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
        write_shaped(pairs, c.format, c.shape, *out);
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

// The glide peaks at 8000 in one channel, -12.2 dBFS, and at 2000 in their mean, -24.3: a lossy file
// decodes near that (within what its codec adds), and measuring it leaves its bytes as they would be
// unmeasured. A lossless file has nothing to measure: its pairs are the ones taken.
TEST(OutputFile, ALossyFileIsMeasuredAsItDecodesAndKeepsItsBytes) {
    const sample pairs = glide();
    const double peak_db = 20 * std::log10(8000 / 32768.0);
    const double mono_peak_db = 20 * std::log10(2000 / 32768.0);
    const struct {
        output_format format;
        output_shape shape;
        bool measured;
    } cases[] = {{output_format::mp3, {}, true},         {output_format::opus, {48000, 1}, true},
                 {output_format::ogg, {22050, 2}, true}, {output_format::flac, {}, false},
                 {output_format::aiff, {}, false},       {output_format::wav, {48000, 1}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(format_name(c.format) + " at " + std::to_string(c.shape.rate));
        scratch_dir dir;
        const std::string path = dir.file("out." + format_name(c.format));
        auto out = open_output(c.format, path, c.shape, pairs.getLength());
        write_shaped(pairs, c.format, c.shape, *out);
        const std::optional<decoded_reading> heard = out->decoded();
        ASSERT_EQ(heard.has_value(), c.measured);
        if (heard) {
            EXPECT_NEAR(heard->true_peak_db, c.shape.channels == 1 ? mono_peak_db : peak_db,
                        1.0); // with what the codec adds
        }
        EXPECT_FALSE(std::filesystem::exists(path));
        out->commit();
        EXPECT_GT(read_recording(path).getLength(), 0);
        if (c.format == output_format::mp3 || !c.measured) { // Ogg's stream numbers are drawn anew each time
            EXPECT_EQ(read_bytes(path), encoded_in_memory(pairs, c.format, c.shape));
        }
    }
    // Written again, shorter: only the second try stands at the target, none of the first's bytes.
    {
        scratch_dir dir;
        const std::string path = dir.file("again.mp3");
        auto out = open_output(output_format::mp3, path, {}, pairs.getLength());
        hand_on(pairs.pair_values(), static_cast<std::size_t>(pairs.getLength()), *out);
        ASSERT_TRUE(out->decoded().has_value());
        out->start_again();
        sample shorter;
        for (int i = 0; i < 20000; ++i) {
            shorter.add_pair(pairs.getLeft(i) / 2, pairs.getRight(i) / 2);
        }
        hand_on(shorter.pair_values(), 20000, *out);
        EXPECT_FALSE(std::filesystem::exists(path));
        out->commit();
        EXPECT_EQ(read_bytes(path), encoded_in_memory(shorter, output_format::mp3, {}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
            << "no temporary file left";
    }
    // Held in memory, as for a pipe: measured there, and handed over whole.
    compressed_encoder encoder(output_format::mp3, "memory");
    hand_on(pairs.pair_values(), static_cast<std::size_t>(pairs.getLength()), encoder);
    const std::optional<decoded_reading> heard = encoder.decoded();
    ASSERT_TRUE(heard.has_value());
    EXPECT_NEAR(heard->true_peak_db, peak_db, 0.5);
    EXPECT_EQ(encoder.finish(), encoded_in_memory(pairs, output_format::mp3, {}));
}

} // namespace
