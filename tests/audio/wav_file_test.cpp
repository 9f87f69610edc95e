/*
 * Writes WAV files into a scratch folder and checks their exact bytes, then reads files back,
 * whole or damaged, and checks the pairs. Saving takes setPath(), import_sample() and save(), or
 * write_wav() in one call; reading takes a WavFileForIO built on the path and then
 * export_sample(). The last tests cover what a save leaves in the folder, on success and on
 * failure.
 */
#include "audio/WavFileForIO.h"
#include "audio/source.h"

#include <gtest/gtest.h>

#include <string>

#include "error.h"
#include "support/scratch_dir.h"
#include "support/small_samples.h"

using namespace yammo;

namespace {

// Holds for files whose data starts right after the 44-byte header, as in those written here; with
// another chunk before the data it would return that chunk too.
std::string data_bytes(const std::string& file) {
    return file.substr(WavFileForIO::header_size);
}

TEST(WavFile, EmptyBufferGivesTheFixed44ByteHeader) {
    scratch_dir dir;
    write_wav(dir.file("empty.wav"), sample());
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. The RIFF size 0x24 is 36: the 44 header bytes less the 8 that precede the counted part.
    const std::string expected(
        "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\0\0\0\0", 44);
    EXPECT_EQ(read_bytes(dir.file("empty.wav")), expected);
}

// 40000 is 0x9C40, so the low byte 40 comes first, and read as a signed value it is 40000 - 65536
// = -25536.
TEST(WavFile, ValuesAreWrittenLittleEndianAndWrapToSixteenBits) {
    struct {
        int value;
        std::string bytes;
        int read_back;
    } const cases[] = {
        {1, {"\x01\x00", 2}, 1},           {-1, {"\xff\xff", 2}, -1},       {40000, {"\x40\x9c", 2}, -25536},
        {-32768, {"\x00\x80", 2}, -32768}, {32767, {"\xff\x7f", 2}, 32767},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string path = dir.file("one.wav");
        write_wav(path, pairs_of({{c.value, 0}}));
        const std::string file = read_bytes(path);
        ASSERT_EQ(file.size(), 48u);
        EXPECT_EQ(data_bytes(file), c.bytes + std::string("\0\0", 2));
        WavFileForIO in(path);
        EXPECT_EQ(in.get_data_size(), 4u);
        // The RIFF size is 36 plus the data's 4 bytes.
        EXPECT_EQ(in.get_chunk_size(), 40u);
        sample back;
        in.export_sample(back);
        ASSERT_EQ(back.getLength(), 1);
        EXPECT_EQ(back.getLeft(0), c.read_back);
    }
}

TEST(WavFile, LeftThenRightPerPair) {
    scratch_dir dir;
    write_wav(dir.file("lr.wav"), pairs_of({{1, -1}}));
    EXPECT_EQ(data_bytes(read_bytes(dir.file("lr.wav"))), std::string("\x01\x00\xff\xff", 4));
}

TEST(WavFile, ExportThenImportGivesBackTheDataBytes) {
    scratch_dir dir;
    std::string data;
    for (int k = 0; k < 256; ++k) {
        // 37 is odd, so k * 37 + 11 takes each of the 256 byte values exactly once, in a scrambled
        // order that would show a swapped or changed byte.
        data += static_cast<char>(k * 37 + 11);
    }
    // The RIFF size is left at 0, so the import has to go by the data chunk's size, 0x100 = 256
    // bytes, which makes 64 pairs.
    std::string header("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data",
                       40);
    header += std::string("\0\x01\0\0", 4);
    write_bytes(dir.file("in.wav"), header + data);

    WavFileForIO in(dir.file("in.wav"));
    sample decoded;
    decoded.add_pair(5, 5); // must be replaced, not added to
    in.export_sample(decoded);
    EXPECT_EQ(decoded.getLength(), 64);

    WavFileForIO out;
    out.setPath(dir.file("out.wav"));
    out.import_sample(decoded);
    out.save();
    const std::string written = read_bytes(dir.file("out.wav"));
    EXPECT_EQ(data_bytes(written), data);
    EXPECT_EQ(written.substr(22, 2), std::string("\x02\0", 2)) << "the output header is always stereo";
}

TEST(WavFile, SaveReplacesALongerFileWhole) {
    scratch_dir dir;
    const std::string path = dir.file("out.wav");
    write_bytes(path, std::string(1000, 'x'));
    write_wav(path, pairs_of({{3, 4}, {5, 6}}));
    // 44 + 2 * 4 = 52 bytes; writing over the old file in place without shortening it would leave
    // 1000.
    EXPECT_EQ(read_bytes(path).size(), 52u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary left behind";
}

TEST(WavFile, DataClaimedBeyondTheFileIsReadAsFarAsItGoes) {
    scratch_dir dir;
    write_wav(dir.file("cut.wav"), pairs_of({{1, 2}, {3, 4}, {5, 6}}));
    std::string bytes = read_bytes(dir.file("cut.wav"));
    // Bytes 40 to 43 are the data size, now 4294967295. The three pairs take 12 bytes, and losing
    // 2 leaves 10: two whole pairs and a left value without its right.
    bytes[40] = '\xff';
    bytes[41] = '\xff';
    bytes[42] = '\xff';
    bytes[43] = '\xff';
    bytes.resize(bytes.size() - 2); // the last pair is cut in half
    write_bytes(dir.file("cut.wav"), bytes);

    WavFileForIO in(dir.file("cut.wav"));
    EXPECT_EQ(in.get_data_size(), 10u);
    sample decoded;
    in.export_sample(decoded);
    ASSERT_EQ(decoded.getLength(), 2);
    EXPECT_EQ(decoded.getRight(1), 4);

    sample mapped; // the program's reading: what is there is mapped, with the same warning
    const source_info mapped_in = read_recording_pairs(dir.file("cut.wav"), mapped);
    EXPECT_TRUE(mapped.borrowed());
    ASSERT_EQ(mapped.getLength(), 2);
    EXPECT_EQ(mapped.getRight(1), 4);
    ASSERT_EQ(mapped_in.warnings.size(), 1u);
    EXPECT_NE(mapped_in.warnings[0].find("data chunk claims 4294967295 bytes but the file holds 10"),
              std::string::npos);
}

// The error must carry the output's own path, not that of some temporary file, and the missing
// folder must not be created on the way.
TEST(WavFile, AFailedSaveNamesTheFileAndLeavesNothing) {
    scratch_dir dir;
    WavFileForIO out;
    out.setPath(dir.file("no-such-folder/out.wav"));
    out.import_sample(pairs_of({{1, 1}}));
    try {
        out.save();
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const yammo_error& e) {
        EXPECT_EQ(e.file(), dir.file("no-such-folder/out.wav"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
