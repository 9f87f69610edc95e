/*
 * Reads a WAV's data chunk by frame number and hands it on as 16-bit pairs. The reader keeps its
 * own position, `at`, counted in frames: seek() only sets it, and read() turns it into a byte
 * offset, fetches the raw bytes, decodes them and moves it on by the frames delivered. `bytes` and
 * `decoded` are buffers reused between reads, so one reader must not serve two threads at once.
 */
#include "audio/wav_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include <unistd.h>

#include "audio/sample.h"
#include "error.h"

namespace yammo {

namespace {

class wav_frames : public frame_reader {
  public:
    wav_frames(int fd, const wav_format& format, std::uint64_t data_offset, std::uint64_t data_bytes,
               const std::string& name, std::shared_ptr<const void> keep)
        : fd(fd), format(format), frame(frame_bytes(format)), data_offset(data_offset),
          frames(data_bytes / frame), name(name), keep(std::move(keep)) {}

    reader_abilities abilities() const override { return {true, true, false}; }
    frame_layout layout() const override {
        return {static_cast<int>(format.sample_rate), format.channels, static_cast<std::int64_t>(frames), 0};
    }

    bool seek(std::int64_t first) override {
        // A negative `first` becomes a huge unsigned number and is refused. The position is stored
        // even then, and read() gives 0 frames from beyond the end.
        at = static_cast<std::uint64_t>(first);
        return at <= frames;
    }

    std::size_t read(std::int16_t* pairs, std::size_t n) override {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, frames - std::min(at, frames)));
        bytes.resize(count * frame);
        std::size_t got = 0;
        while (got < bytes.size()) {
            // pread() leaves the descriptor's own position alone, which lets readers share it.
            // Frame 100 of 4-byte frames with data at 44 is read from byte 444. It may return less
            // than asked, hence the loop.
            const ssize_t r = ::pread(fd, bytes.data() + got, bytes.size() - got,
                                      static_cast<off_t>(data_offset + at * frame + got));
            if (r < 0) {
                throw yammo_error(name, std::string("cannot read: ") + std::strerror(errno));
            }
            if (r == 0) {
                break;
            }
            got += static_cast<std::size_t>(r);
        }
        // If the file ends early, only whole frames count: 10 bytes of 4-byte frames give 2, and
        // `at` moves by 2.
        const std::size_t whole = got / frame;
        decoded.clear();
        decode_frames(format, std::span(bytes.data(), whole * frame), decoded);
        for (std::size_t i = 0; i < whole; ++i) {
            pairs[2 * i] = static_cast<std::int16_t>(decoded.getLeft(static_cast<int>(i)));
            pairs[2 * i + 1] = static_cast<std::int16_t>(decoded.getRight(static_cast<int>(i)));
        }
        at += whole;
        return whole;
    }

  private:
    int fd;
    wav_format format;
    // Must stay declared before `frames`, whose initialiser divides by it.
    std::size_t frame;
    std::uint64_t data_offset;
    std::uint64_t frames;
    std::string name;
    std::shared_ptr<const void> keep;
    std::uint64_t at = 0;
    std::vector<std::uint8_t> bytes;
    sample decoded;
};

} // namespace

std::unique_ptr<frame_reader> open_wav_frames(int fd, const wav_format& format, std::uint64_t data_offset,
                                              std::uint64_t data_bytes, const std::string& name,
                                              std::shared_ptr<const void> keep) {
    return std::make_unique<wav_frames>(fd, format, data_offset, data_bytes, name, std::move(keep));
}

} // namespace yammo
