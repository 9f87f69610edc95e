/*
 * Checks that a recording decoded in ranges by several threads comes out as one decoder gives it.
 * decode_into takes a ranged_recording, whose first member makes a reader on demand, and a number
 * of jobs; it gives true with the joined pairs, false when the ranges cannot be relied on, and
 * throws when a read fails. The first tests feed it memory_frames, where the right pairs are known
 * and a miss can be staged; the later ones write real files and compare one job with several.
 * Lengths are asserted before pairs, since largest_difference sees only the stretch both samples
 * have.
 */
#include "audio/parallel_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include "audio/decode_into_sample.h"
#include "audio/resample.h"
#include "audio/sndfile_frames.h"
#include "audio/source.h"
#include "error.h"
#include "support/recordings.h"
#include "support/scratch_dir.h"
#include "support/sndfile_writer.h"

using namespace yammo;

namespace {

// A recording held in memory, read as a file's decoder reads it; it can be made to miss.
struct memory_recording {
    sample pairs;
    std::int64_t landing_error = 0; // frames a seek past the start lands beyond where it was sent
    bool fails = false;             // every read throws, as a read error does
};

// Each reader keeps a position of its own over the shared, unchanging recording, so several
// threads can read at once without a lock.
class memory_frames : public frame_reader {
  public:
    explicit memory_frames(const memory_recording& r) : r(r) {}
    // The first ability is given only when seeks land where they are sent, so a recording with a
    // landing error does not claim it.
    reader_abilities abilities() const override { return {r.landing_error == 0, true, false}; }
    // The rate here is 44100 whatever the tones were made at; the rate a test converts from is the
    // one over() puts into the ranged_recording.
    frame_layout layout() const override { return {44100, 2, r.pairs.getLength(), 0}; }
    bool seek(std::int64_t first) override {
        // A seek to the start is exact even with a landing error, so only ranges after the first
        // begin late: with an error of 1, a seek to 10000 lands on 10001.
        at = first + (first > 0 ? r.landing_error : 0);
        // Landing exactly on the end is allowed and leaves nothing to read; past it the seek
        // fails, so after a successful one the count in read() is not negative.
        return at <= r.pairs.getLength();
    }
    std::size_t read(std::int16_t* out, std::size_t n) override {
        if (r.fails) {
            throw yammo_error("memory", "cannot read: a test's failure");
        }
        // Fewer frames than asked for come only at the recording's end, and 0 once it is reached.
        const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(n), r.pairs.getLength() - at);
        for (std::int64_t k = 0; k < count; ++k) {
            out[2 * k] = static_cast<std::int16_t>(r.pairs.getLeft(static_cast<int>(at + k)));
            out[2 * k + 1] = static_cast<std::int16_t>(r.pairs.getRight(static_cast<int>(at + k)));
        }
        at += count;
        return static_cast<std::size_t>(count);
    }

  private:
    // Held by reference: the recording must outlive every reader made from it.
    const memory_recording& r;
    std::int64_t at = 0;
};

// Seconds of two different tones with a hiss, so that every pair differs from its neighbours.
sample two_tones(int rate, double seconds, bool mono) {
    sample s;
    // The fixed seed gives the same hiss on every call, so a failure can be repeated.
    std::srand(5);
    for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
        const double t = static_cast<double>(i) / rate;
        // From -100 to 100, added on the left and taken from the right; the peaks stay within
        // 14100, so the cast to 16 bits in memory_frames loses nothing.
        const int hiss = std::rand() % 201 - 100;
        const auto l = static_cast<int>(std::lround(9000 * std::sin(2 * M_PI * 440 * t))) + hiss;
        const auto r = static_cast<int>(std::lround(14000 * std::sin(2 * M_PI * 1250 * t))) - hiss;
        s.add_pair(l, mono ? l : r);
    }
    return s;
}

// Describes `r` as decode_into wants it, with a new reader for each call of the factory. The
// factory refers to `r`, which must stay alive while the result is used. The 0 is the preroll,
// since pairs in memory need no decoding before a range to come out right.
ranged_recording over(const memory_recording& r, int rate, std::int64_t range_frames, bool mono = false) {
    return {[&r] { return std::make_unique<memory_frames>(r); },
            r.pairs.getLength(),
            rate,
            mono,
            0,
            range_frames};
}

// Gives the largest difference in either channel and the first pair that has it, or {0, -1} when
// nothing differs. Pairs beyond the shorter sample are not looked at.
std::pair<int, int> largest_difference(const sample& a, const sample& b) {
    int largest = 0;
    int where = -1;
    for (int i = 0; i < std::min(a.getLength(), b.getLength()); ++i) {
        const int d =
            std::max(std::abs(a.getLeft(i) - b.getLeft(i)), std::abs(a.getRight(i) - b.getRight(i)));
        if (d > largest) {
            largest = d;
            where = i;
        }
    }
    return {largest, where};
}

TEST(ParallelDecode, RangesJoinIntoEveryPairWhateverTheirLengthAndThreads) {
    // 1.5 s are 66150 frames: ranges of 97 leave a last one of 93, 50000 leaves 16150, 66150 is
    // the whole recording in one range, and 1 << 20 reaches far past its end.
    memory_recording r{two_tones(44100, 1.5, false)};
    const struct {
        std::int64_t range_frames;
        int jobs;
    } cases[] = {{97, 3}, {1000, 1}, {1000, 4}, {4607, 8}, {50000, 2}, {66150, 3}, {1 << 20, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range_frames << " frames a range, " << c.jobs << " threads");
        sample got;
        ASSERT_TRUE(decode_into(got, over(r, 44100, c.range_frames), c.jobs));
        ASSERT_EQ(got.getLength(), r.pairs.getLength());
        EXPECT_EQ(largest_difference(got, r.pairs).first, 0);
    }
}

TEST(ParallelDecode, AnotherRateComesOutAsOneConverterMakesItToWithinOneStep) {
    const struct {
        int rate;
        bool mono;
    } cases[] = {{48000, false}, {16000, true}, {22050, false}, {8000, true}, {96000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.mono ? " mono" : " stereo"));
        memory_recording r{two_tones(c.rate, 2.3, c.mono)};
        // The reference is a single converter run over the whole recording, which has no joins.
        const sample whole = resample(r.pairs, c.rate, 44100);
        sample got;
        // Ranges of a fifth of a second, so that there are many joins.
        ASSERT_TRUE(decode_into(got, over(r, c.rate, c.rate / 5, c.mono), 4));
        ASSERT_EQ(got.getLength(), whole.getLength());
        // The length must be foretold from the frame count alone, to the very pair.
        EXPECT_EQ(converted_length(r.pairs.getLength(), c.rate), whole.getLength());
        const auto [largest, where] = largest_difference(got, whole);
        // One step is allowed because a range's converter may round its floats differently from
        // the one that ran from the start.
        EXPECT_LE(largest, 1) << "at pair " << where;
    }
}

TEST(ParallelDecode, ADecoderThatMissesOrAFileOfAnotherLengthIsLeftToOneDecoder) {
    memory_recording late{two_tones(44100, 1, false), 1};
    sample got;
    EXPECT_FALSE(decode_into(got, over(late, 44100, 10000), 3));

    memory_recording exact{two_tones(44100, 1, false)};
    // The reader still delivers 44100 frames, so a declared length one short or one over must both
    // be noticed and refused.
    for (const std::int64_t declared : {exact.pairs.getLength() - 1, exact.pairs.getLength() + 1}) {
        SCOPED_TRACE(declared);
        ranged_recording claimed = over(exact, 44100, 10000);
        claimed.frames = declared;
        EXPECT_FALSE(decode_into(got, claimed, 3));
    }

    memory_recording broken{two_tones(44100, 1, false), 0, true};
    // A read error must reach the caller as the exception, not as the false that only means the
    // ranges do not fit.
    EXPECT_THROW(decode_into(got, over(broken, 44100, 10000), 3), yammo_error);
}

// Read with one decoder and with several, through the program's reading path.
sample read_with(const std::string& path, int jobs, std::vector<std::string>& warnings) {
    sample pairs;
    // The warnings are replaced, not added to, so each check sees those of the last reading alone.
    warnings = read_recording_pairs(path, pairs, {jobs}).warnings;
    return pairs;
}

// The file's own decoders, seeking to ranges of a second each, and one decoder through the program's
// reading path.
sample read_in_ranges(const std::string& path, int jobs) {
    SF_INFO info{};
    SNDFILE* probe = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(probe, nullptr);
    sf_close(probe);
    EXPECT_TRUE(seeks_exactly(info.format, info.samplerate, info.channels));
    // All the readers are opened on this one descriptor, so it is closed only after decode_into
    // has returned.
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
    const ranged_recording r{[&] { return open_sndfile_frames(fd, size, path); },
                             info.frames,
                             info.samplerate,
                             info.channels == 1,
                             preroll_frames(info.format),
                             info.samplerate};
    sample pairs;
    EXPECT_TRUE(decode_into(pairs, r, jobs)) << "the ranges disagree where they meet";
    ::close(fd);
    return pairs;
}

TEST(ParallelDecode, EveryFormatThatSeeksExactlyGivesOneDecodersPairs) {
    scratch_dir dir;
    const sample once = tone_recording();
    sample speech;
    while (speech.getLength() < 25 * 44100) { // ranges of 10 s at the least: three of them
        // The last piece is cut to what is missing, so the speech is exactly 25 s long at 44100.
        speech.append_from(once, 0, std::min(once.getLength(), 25 * 44100 - speech.getLength()));
    }
    const struct {
        const char* name;
        int format;
        int rate;
        int channels;
        bool variable;
    } files[] = {
        {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, false},
        {"b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 1, false},
        {"c.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, true},
        {"d.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 2, false},
        {"e.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, false},
        {"f.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 44100, 2, false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(
            write_with_libsndfile(dir.file(f.name), speech, f.format, f.rate, f.channels, f.variable));
        std::vector<std::string> warnings;
        const sample one = read_with(dir.file(f.name), 1, warnings);
        EXPECT_TRUE(warnings.empty());
        // Converted from 48 kHz, the ranges' pairs may differ by the rounding of their floats.
        const int tolerance = f.rate == 44100 ? 0 : 1;
        // Ranges of one second make far more joins than the reading path's own, which the 0 jobs
        // below put to the test.
        const sample ranges = read_in_ranges(dir.file(f.name), 4);
        ASSERT_EQ(ranges.getLength(), one.getLength());
        const auto [largest, where] = largest_difference(ranges, one);
        EXPECT_LE(largest, tolerance) << "at pair " << where;
        const sample every_core = read_with(dir.file(f.name), 0, warnings);
        ASSERT_EQ(every_core.getLength(), one.getLength());
        EXPECT_LE(largest_difference(every_core, one).first, tolerance);
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(ParallelDecode, AWavAtAnotherRateIsConvertedInRangesAndACutOffOneWarnedOfOnce) {
    scratch_dir dir;
    const struct {
        const char* name;
        int rate;
        int channels;
    } files[] = {{"48k.wav", 48000, 2}, {"16k-mono.wav", 16000, 1}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file(f.name);
        ASSERT_TRUE(write_with_libsndfile(path, two_tones(f.rate, 25, f.channels == 1),
                                          SF_FORMAT_WAV | SF_FORMAT_PCM_16, f.rate, f.channels));
        for (const bool cut : {false, true}) {
            if (cut) {
                // Cutting the bytes leaves the header promising 25 s over about 15 s of data,
                // still more than one range of 10 s. The whole file is read first, as the cut
                // cannot be undone.
                std::filesystem::resize_file(path, std::filesystem::file_size(path) * 6 / 10);
            }
            std::vector<std::string> one_said;
            std::vector<std::string> several_said;
            const sample one = read_with(path, 1, one_said);
            const sample several = read_with(path, 4, several_said);
            ASSERT_EQ(several.getLength(), one.getLength());
            EXPECT_LE(largest_difference(several, one).first, 1);
            // Several decoders may meet the same missing end, yet the warnings must be those of
            // one decoder: a single one when cut, none when whole.
            EXPECT_EQ(several_said, one_said);
            EXPECT_EQ(one_said.size(), cut ? 1U : 0U);
        }
    }
}

} // namespace
