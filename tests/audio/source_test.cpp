#include "audio/source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "error.h"
#include "support/forward_only.h"
#include "support/scratch_dir.h"
#include "support/tones_test.h"

using namespace yammo;

namespace {

// What a test's stream keeps of its start: less than the recordings hold, so that none is known whole
// before it is read.
constexpr std::size_t stream_head = 4096;

class OpenReader : public tones_test {
  protected:
    // Makes `file` in the scratch folder with `command` (run there; empty for tones.wav itself).
    void make(const std::string& file, const std::string& command) {
        if (!command.empty()) {
            ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + command).c_str()), 0) << command;
        }
        ASSERT_TRUE(std::filesystem::exists(dir.file(file)));
    }
};

// Every frame from the reader's position on.
std::vector<std::int16_t> read_on(frame_reader& reader) {
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> block(2 * 4096);
    for (std::size_t n; (n = reader.read(block.data(), 4096)) > 0;) {
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * n));
    }
    return all;
}

// Each kind of reader, by its name or as standard input: what it says it can do, and that it keeps its
// word. One that seeks exactly lands on the very frames a read from the start gives; one at 44100 gives
// the whole read's pairs.
TEST_F(OpenReader, EachReaderSaysWhatItCanDoAndKeepsItsWord) {
    // An open-ended WAV, as a writer that cannot seek back leaves it: its data chunk's size is 0.
    std::string open_ended = read_bytes(dir.file("tones.wav"));
    open_ended.replace(40, 4, std::string(4, '\0'));
    write_bytes(dir.file("open_ended.wav"), open_ended);
    const struct {
        const char* file;
        const char* made_by;
        bool piped; // given as standard input is, a stream
        reader_abilities can;
        int rate;
        int channels;
    } cases[] = {
        {"tones.wav", "", false, {true, true, false}, 44100, 2}, // mapped as it lies
        {"mono24.wav", "sox -q tones.wav -b 24 -c 1 mono24.wav", false, {true, true, false}, 44100, 1},
        {"tones22.wav", "sox -q tones.wav -r 22050 tones22.wav", false, {true, true, false}, 22050, 2},
        {"tones.flac", "sox -q tones.wav tones.flac", false, {true, true, false}, 44100, 2},
        {"tones48.flac", "sox -q tones.wav -r 48000 tones48.flac", false, {true, true, false}, 48000, 2},
        {"tones.mp3", "ffmpeg -v error -i tones.wav tones.mp3", false, {true, true, false}, 44100, 2},
        // A mono MP3's decoder misses now and then where it is sent.
        {"mono.mp3", "ffmpeg -v error -i tones.wav -ac 1 mono.mp3", false, {false, true, false}, 44100, 1},
        {"tones.ogg", "sox -q tones.wav tones.ogg", false, {false, true, false}, 44100, 2},
        {"tones.wav", "", true, {false, true, true}, 44100, 2},
        {"open_ended.wav", "", true, {false, false, true}, 44100, 2},
        {"tones.flac", "", true, {false, true, true}, 44100, 2},
        // An Ogg stream must seek to be read: it is read from a copy, a file like any other.
        {"tones.ogg", "", true, {false, true, false}, 44100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.piped ? " as a stream" : ""));
        make(c.file, c.made_by);
        const auto open = [&] {
            return c.piped ? open_reader(forward_only(read_bytes(dir.file(c.file)), stream_head), c.file)
                           : open_reader(dir.file(c.file));
        };
        const std::unique_ptr<frame_reader> reader = open();
        const reader_abilities can = reader->abilities();
        EXPECT_EQ(can.seeks_exactly, c.can.seeks_exactly);
        EXPECT_EQ(can.knows_length, c.can.knows_length);
        EXPECT_EQ(can.streams, c.can.streams);
        const frame_layout shape = reader->layout();
        EXPECT_EQ(shape.rate, c.rate);
        EXPECT_EQ(shape.channels, c.channels);

        const std::vector<std::int16_t> all = read_on(*reader);
        const auto frames = static_cast<std::int64_t>(all.size() / 2);
        EXPECT_EQ(shape.frames, can.knows_length ? frames : -1);
        if (c.rate == 44100) {
            sample whole;
            if (c.piped) {
                input_source in = forward_only(read_bytes(dir.file(c.file)), stream_head);
                read_recording_pairs(in, c.file, whole);
            } else {
                whole = read_recording(dir.file(c.file));
            }
            ASSERT_EQ(frames, whole.getLength());
            for (int i = 0; i < whole.getLength(); i += 97) {
                ASSERT_EQ(all[2 * static_cast<std::size_t>(i)], whole.getLeft(i)) << "frame " << i;
                ASSERT_EQ(all[2 * static_cast<std::size_t>(i) + 1], whole.getRight(i)) << "frame " << i;
            }
        }
        // Read at its own rate, on every thread, the whole read gives the very frames, and says their rate.
        {
            sample kept;
            const read_settings own_rate{.jobs = 0, .keep_rate = true};
            if (c.piped) {
                input_source in = forward_only(read_bytes(dir.file(c.file)), stream_head);
                read_recording_pairs(in, c.file, kept, own_rate);
            } else {
                read_recording_pairs(dir.file(c.file), kept, own_rate);
            }
            EXPECT_EQ(kept.rate(), c.rate);
            ASSERT_EQ(kept.getLength(), frames);
            EXPECT_TRUE(std::equal(all.begin(), all.end(), kept.pair_values()));
        }
        // A stream goes only forward; a reader that seeks exactly lands where it is sent, even late in
        // the file, after its decoder has heard the frames it must hear first.
        const std::unique_ptr<frame_reader> again = open();
        EXPECT_EQ(again->seek(frames / 2), !can.streams);
        if (can.seeks_exactly) {
            for (const std::int64_t at : {frames / 2, frames - 3000, std::int64_t{1000}}) {
                const std::int64_t from = std::max<std::int64_t>(0, at - shape.preroll);
                ASSERT_TRUE(again->seek(from));
                std::vector<std::int16_t> got(2 * static_cast<std::size_t>(at - from + 2000));
                ASSERT_EQ(again->read(got.data(), got.size() / 2), got.size() / 2);
                EXPECT_TRUE(std::equal(got.begin() + 2 * (at - from), got.end(), all.begin() + 2 * at)) << at;
            }
            EXPECT_FALSE(again->failed());
        }
    }
}

// The reader is chosen as the whole read chooses, and refuses what it refuses in the same words.
TEST_F(OpenReader, RefusesWhatTheWholeReadRefusesInItsWords) {
    write_bytes(dir.file("empty.wav"), "");
    write_bytes(dir.file("text.wav"), "these are not the bytes of a recording\n");
    write_bytes(dir.file("riff.wav"), "RIFF\x04\0\0\0WAVEjunk");
    std::filesystem::create_directory(dir.file("folder"));
    for (const char* name : {"empty.wav", "text.wav", "riff.wav", "folder", "missing.wav"}) {
        SCOPED_TRACE(name);
        std::string whole_said;
        try {
            read_recording(dir.file(name));
        } catch (const yammo_error& e) {
            whole_said = e.what();
        }
        ASSERT_FALSE(whole_said.empty());
        try {
            open_reader(dir.file(name));
            ADD_FAILURE() << "opened";
        } catch (const yammo_error& e) {
            EXPECT_EQ(e.what(), whole_said);
        }
    }
}

} // namespace
