#pragma once

#include <cstddef>
#include <cstdint>

namespace yammo {

// A reader of one recording's frames at the recording's own rate, which says what it can do, so that a
// caller asks rather than sniffs. audio/source opens the right one for a name; each kind lives in a file
// of its own (mapped_wav, wav_frames, sndfile_frames, stream_frames).
//
//     std::unique_ptr<frame_reader> r = open_reader(name);            // "-" is standard input
//     if (r->abilities().seeks_exactly && r->seek(at)) { r->read(pairs, n); }

struct reader_abilities {
    // A stretch read by seeking to it holds the very values a whole read of the recording gives there.
    bool seeks_exactly = false;
    bool knows_length = false; // how many frames it holds, before they are read
    bool streams = false;      // read forward once, as it arrives (standard input, a pipe)
};

struct frame_layout {
    int rate = 0; // the recording's own
    int channels = 0;
    std::int64_t frames = -1; // as the header declares them; -1 where it does not
    // Frames decoded and dropped before a sought one, for a decoder that carries state from frame to frame.
    std::int64_t preroll = 0;
};

class frame_reader {
  public:
    virtual ~frame_reader() = default;
    virtual reader_abilities abilities() const = 0;
    virtual frame_layout layout() const = 0;
    // Moves to frame `first`; false where the reader cannot, as a file cut off short of it, or a stream
    // asked to go back.
    virtual bool seek(std::int64_t first) = 0;
    // Up to `n` frames as 16-bit pairs, left and right interleaved (a mono recording's value on both, of
    // more channels the first two); how many came, 0 at the end. Failures are yammo_errors.
    virtual std::size_t read(std::int16_t* pairs, std::size_t n) = 0;
    // Whether anything went wrong that the reads did not throw for.
    virtual bool failed() const { return false; }
};

} // namespace yammo
