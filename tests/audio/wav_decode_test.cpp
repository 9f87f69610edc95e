/*
 * Builds short WAV files in memory and checks the 16-bit pairs read back from them. Most tests go
 * through decode(), which reads the same bytes as a whole record, from a string stream, from a
 * forward-only source and from a named file, requires the four results to agree and returns the
 * first, so a test checks its values once. The helpers before the tests turn signal16 into the
 * bytes of each encoding. Two tests use WavFileForIO directly, for the header fields and for a
 * refusal.
 */
#include "audio/WavFileForIO.h"
#include "audio/source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "error.h"
#include "support/forward_only.h"
#include "support/scratch_dir.h"
#include "support/small_samples.h"
#include "support/wav_bytes.h"

using namespace yammo;

namespace {

// One short signal, as 16-bit values, in every encoding below.
const std::vector<std::int64_t> signal16 = {0, 256, -256, 32512, -32768, 12800, -1024, 512};

// The loop stops at the shorter of the two lengths, so samples of different length fail the first
// check without being read past their end.
void expect_same(const sample& got, const sample& expected) {
    EXPECT_EQ(got.getLength(), expected.getLength());
    for (int i = 0; i < std::min(expected.getLength(), got.getLength()); ++i) {
        EXPECT_EQ(got.getLeft(i), expected.getLeft(i)) << i;
        EXPECT_EQ(got.getRight(i), expected.getRight(i)) << i;
    }
}

// Decodes through every reader, which must agree: the whole record, the streaming one over a file,
// and the streaming one over a pipe, which can only go forward.
sample decode(const std::string& file_bytes) {
    WavFileForIO file;
    std::istringstream in(file_bytes);
    file.read_from(in, file_bytes.size());
    sample s;
    file.export_sample(s);

    std::istringstream again(file_bytes);
    sample streamed;
    read_recording_pairs(again, file_bytes.size(), "in.wav", streamed);
    expect_same(streamed, s);

    input_source pipe = forward_only(file_bytes);
    sample arrived;
    const source_info forward = read_recording_pairs(pipe, "", arrived);
    expect_same(arrived, s);
    EXPECT_EQ(forward.warnings, file.get_warnings());

    // And by its name, as the program reads: the data mapped where its bytes are the pairs, otherwise
    // decoded into a temporary file that is mapped. Either way the pairs are not the process's memory.
    scratch_dir dir;
    write_bytes(dir.file("in.wav"), file_bytes);
    sample mapped;
    const source_info named = read_recording_pairs(dir.file("in.wav"), mapped);
    expect_same(mapped, s);
    // An empty recording has no bytes to map, so its sample must not count as borrowed; with even
    // one pair it must.
    EXPECT_EQ(mapped.borrowed(), s.getLength() > 0);
    EXPECT_EQ(named.warnings.size(), file.get_warnings().size());
    return s;
}

// Moves each value to the top of a wider word, as WAV stores full scale: shifted by 8, 256 becomes
// 65536 and -32768 becomes -8388608, the lowest 24-bit value.
std::vector<std::int64_t> scaled(int shift) {
    std::vector<std::int64_t> v;
    for (auto x : signal16) {
        v.push_back(shift >= 0 ? x << shift : x >> -shift);
    }
    return v;
}

// Dividing by 32768, a power of two, is exact in both types (12800 becomes 0.390625), so the
// decoded values can be compared for equality. memcpy takes the bytes in the host's order, which
// is WAV's order on a little-endian machine.
std::string floats(bool doubles) {
    std::string s;
    for (auto x : signal16) {
        if (doubles) {
            const double d = static_cast<double>(x) / 32768.0;
            char b[8];
            std::memcpy(b, &d, 8);
            s.append(b, 8);
        } else {
            const float f = static_cast<float>(x) / 32768.0F;
            char b[4];
            std::memcpy(b, &f, 4);
            s.append(b, 4);
        }
    }
    return s;
}

// 8-bit PCM is unsigned with silence at 128: -32768 becomes -128 and is stored as 0, 0 as 128 and
// 32512 as 255.
std::string unsigned8() {
    std::string s;
    for (auto x : signal16) {
        s += static_cast<char>((x >> 8) + 128);
    }
    return s;
}

// Interleaves the mono signal with its negation (or with itself when mono) as the given channels.
std::string stereo_of(const std::string& mono, int bytes, int channels) {
    // Each group of `bytes` bytes is one value and is written `channels` times unchanged: a 2-byte
    // value in three channels fills a 6-byte frame. Left and right must therefore decode to equal
    // values.
    std::string s;
    for (std::size_t k = 0; k < mono.size(); k += static_cast<std::size_t>(bytes)) {
        s += mono.substr(k, static_cast<std::size_t>(bytes));
        for (int c = 1; c < channels; ++c) {
            s += mono.substr(k, static_cast<std::size_t>(bytes));
        }
    }
    return s;
}

// With the same value in each channel this shows that frames are stepped over by the right width,
// so three channels still give eight pairs. It does not show which channels feed left and right.
TEST(WavDecode, EveryEncodingGivesTheSameSixteenBitPairs) {
    struct {
        const char* name;
        std::uint16_t tag;
        std::uint16_t bits;
        std::string mono;
        bool extensible;
    } const cases[] = {
        {"8-bit PCM", 1, 8, unsigned8(), false},
        {"16-bit PCM", 1, 16, pcm(signal16, 2), false},
        {"24-bit PCM", 1, 24, pcm(scaled(8), 3), false},
        {"32-bit PCM", 1, 32, pcm(scaled(16), 4), false},
        {"32-bit float", 3, 32, floats(false), false},
        {"64-bit float", 3, 64, floats(true), false},
        {"extensible 24-bit PCM", 1, 24, pcm(scaled(8), 3), true},
        {"extensible float", 3, 32, floats(false), true},
    };
    for (const auto& c : cases) {
        for (std::uint16_t channels : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels");
            wav_bytes w;
            w.format_tag = c.tag;
            w.bits = c.bits;
            w.channels = channels;
            w.extensible = c.extensible;
            w.data = stereo_of(c.mono, c.bits / 8, channels);
            const sample s = decode(w.build());
            ASSERT_EQ(s.getLength(), static_cast<int>(signal16.size()));
            for (int i = 0; i < s.getLength(); ++i) {
                // 8 bits keep only the high byte of each value.
                const auto expected = c.bits == 8 ? signal16[static_cast<std::size_t>(i)] / 256 * 256
                                                  : signal16[static_cast<std::size_t>(i)];
                // The values of signal16 are multiples of 256, so 8 bits lose nothing here: 12800
                // is stored as 50 + 128 = 178 and comes back as 12800.
                EXPECT_EQ(s.getLeft(i), expected) << i;
                EXPECT_EQ(s.getRight(i), expected) << i;
            }
        }
    }
}

// 1.0 scales to 32768, one past the largest 16-bit value, so it must stop at 32767, while -1.0 is
// exactly -32768. NaN has to be caught before the conversion, because turning it into an integer
// is undefined in C++; it reads as silence.
TEST(WavDecode, FloatIsClippedToSixteenBits) {
    wav_bytes w;
    w.format_tag = 3;
    w.bits = 32;
    w.channels = 1;
    for (float f : {1.0F, -1.0F, 2.5F, -7.0F, NAN}) {
        char b[4];
        std::memcpy(b, &f, 4);
        w.data.append(b, 4);
    }
    const sample s = decode(w.build());
    const int expected[] = {32767, -32768, 32767, -32768, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.getLeft(i), expected[i]) << i;
    }
}

// Tag 7 is mu-law and tag 6 is A-law. Mu-law bytes are stored inverted: 0xF0 becomes 0x0F, step 15
// of the lowest segment, and (15 * 8 + 132) - 132 gives 120. A-law flips alternate bits: 0xD5
// becomes 0x80, the smallest positive step, which is 8 and not 0.
TEST(WavDecode, CompandedEncodingsFollowG711) {
    struct {
        std::uint16_t tag;
        std::uint8_t byte;
        int value;
    } const cases[] = {
        {7, 0xFF, 0}, {7, 0x7F, 0},  {7, 0x80, 32124}, {7, 0x00, -32124}, {7, 0xF0, 120},
        {6, 0xD5, 8}, {6, 0x55, -8}, {6, 0xAA, 32256}, {6, 0x2A, -32256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << int(c.byte));
        wav_bytes w;
        w.format_tag = c.tag;
        w.bits = 8;
        w.channels = 1;
        w.data = std::string(1, static_cast<char>(c.byte));
        const sample s = decode(w.build());
        ASSERT_EQ(s.getLength(), 1);
        EXPECT_EQ(s.getLeft(0), c.value);
    }
}

TEST(WavDecode, ChunksBeforeTheDataAreSkipped) {
    wav_bytes plain;
    plain.data = pcm(signal16, 2);
    wav_bytes tagged = plain;
    // The 3-byte chunk matters: RIFF pads odd chunks to an even length, so a reader stepping by
    // the size alone would look for the next chunk one byte too early.
    tagged.before_data = riff_chunk("LIST", "INFOISFT\x05\0\0\0Lavf\0") + riff_chunk("odd ", "abc") +
                         riff_chunk("fact", le32(4));
    const sample a = decode(plain.build());
    const sample b = decode(tagged.build());
    ASSERT_EQ(a.getLength(), 4);
    ASSERT_EQ(b.getLength(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.getLeft(i), b.getLeft(i));
        EXPECT_EQ(a.getRight(i), b.getRight(i));
    }
}

TEST(WavDecode, TheCanonicalLayoutReadsAsItAlwaysDid) {
    // A 44-byte header: the header fields stand at their fixed offsets and the data follows at 44.
    wav_bytes w;
    // 40000 does not fit in 16 signed bits and wraps to 40000 - 65536 = -25536, the value expected
    // below.
    w.data = pcm({1, -1, 40000, -32768, 7, 8}, 2) + "\x05";
    w.claimed_data = 13; // a trailing byte that holds no whole pair
    const std::string bytes = w.build();
    ASSERT_EQ(bytes.substr(36, 4), "data");
    WavFileForIO file;
    std::istringstream in(bytes);
    file.read_from(in, bytes.size());
    EXPECT_EQ(file.get_data_size(), 13u);
    EXPECT_EQ(file.get_subchunk1_size(), 16);
    EXPECT_EQ(file.get_audio_format(), 1);
    EXPECT_EQ(file.get_num_channels(), 2);
    EXPECT_EQ(file.get_sample_rate(), 44100);
    EXPECT_EQ(file.get_byte_rate(), 176400);
    EXPECT_EQ(file.get_block_align(), 4);
    EXPECT_EQ(file.get_bits_per_sample(), 16);
    sample s;
    file.export_sample(s);
    ASSERT_EQ(s.getLength(), 3);
    EXPECT_EQ(s.getLeft(0), 1);
    EXPECT_EQ(s.getRight(0), -1);
    EXPECT_EQ(s.getLeft(1), -25536);
    EXPECT_EQ(s.getRight(1), -32768);
    // The claim of 13 bytes matches what the file holds, so the byte left after three 4-byte pairs
    // is dropped without a warning.
    EXPECT_TRUE(file.get_warnings().empty());
}

TEST(WavDecode, OtherRatesComeOutAt44100WithTheirDuration) {
    for (std::uint32_t rate : {48000u, 22050u, 8000u}) {
        SCOPED_TRACE(rate);
        // Two seconds of a 440 Hz tone.
        std::vector<std::int64_t> tone;
        for (std::uint32_t i = 0; i < 2 * rate; ++i) {
            tone.push_back(static_cast<std::int64_t>(10000 * std::sin(2 * M_PI * 440 * i / rate)));
        }
        wav_bytes w;
        w.channels = 1;
        w.sample_rate = rate;
        w.data = pcm(tone, 2);
        const sample s = decode(w.build());
        // Length and pitch are checked together, since either can be right while the other is
        // wrong. Two seconds make 88200 pairs, and 440 Hz changes sign twice a cycle, giving 1760
        // changes.
        EXPECT_NEAR(s.getLength(), 2 * 44100, 2);
        EXPECT_NEAR(sign_changes(s), 2 * 2 * 440, 4) << "the pitch must survive";
    }
}

TEST(WavDecode, ARecordingTooLongToCountIsRefusedBeforeItIsRead) {
    wav_bytes w;
    w.format_tag = 1;
    w.bits = 8;
    w.channels = 1;
    w.sample_rate = 8000;
    w.claimed_data = 0xFFFFFFF0; // four gigabytes of 8 kHz mono: 149 hours pairs a second
    const std::string header = w.build();
    std::istringstream in(header);
    WavFileForIO file;
    file.setPath("long.wav");
    try {
        // The stream holds just the header, but the size passed covers the whole claim, so the
        // data does not look cut short. The refusal must come from arithmetic: 4294967280 bytes at
        // 8000 a second are 536870 s, or 149 hours.
        file.read_from(in, 0xFFFFFFF0ULL + header.size());
        ADD_FAILURE() << "read without complaint";
    } catch (const yammo_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "long.wav: too long: 149 hours of audio; yammo takes recordings of up to 13 hours");
    }
}

} // namespace
