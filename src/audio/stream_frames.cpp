/*
 * Hands out a recording's frames strictly in order as 16-bit stereo pairs, for input that is read
 * as it arrives. The first bytes choose between a reader that decodes RIFF data itself and one
 * that gives libsndfile callbacks over the stream. Both count the frames delivered in `at`, and
 * seek moves nothing: it only confirms that the frame asked for is the next one. An exception
 * inside the callbacks for seeking and reading is stored and thrown again once libsndfile has
 * returned.
 */
#include "audio/stream_frames.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include <sndfile.h>

#include "audio/WavFileForIO.h"
#include "audio/sample.h"
#include "audio/wav_format.h"
#include "error.h"

namespace yammo {

namespace {

// A reader that only goes forward: the position it has reached is the one seek accepts.
class forward_frames : public frame_reader {
  public:
    bool seek(std::int64_t first) override { return first == at; }

  protected:
    // The frames delivered so far; a derived read must advance it by exactly what it returns, or
    // seek would accept the wrong frame.
    std::int64_t at = 0;
};

class wav_stream_frames : public forward_frames {
  public:
    wav_stream_frames(input_source source, const std::string& name) : source(std::move(source)) {
        wav.setPath(name);
        // The parameter hides the member of the same name and has been moved from, hence `this->`.
        wav.read_header(this->source.stream(), this->source.size().value_or(unknown_size));
        // Must be set before frames() is asked, which divides the data's size by it.
        frame = frame_bytes(wav.format());
        // A data chunk of no stated size runs to the end of a stream.
        open_ended = !this->source.size() && wav.get_data_size() == 0;
    }

    reader_abilities abilities() const override { return {false, frames() >= 0, true}; }
    frame_layout layout() const override {
        return {static_cast<int>(wav.format().sample_rate), wav.format().channels, frames(), 0};
    }

    std::size_t read(std::int16_t* pairs, std::size_t n) override {
        // With a known length the request is cut to what remains: at frame 900 of 1000, a request
        // for 4096 gives 100 and the next one 0. Without one the full n is tried and the stream's
        // end decides.
        const std::int64_t left = frames() >= 0 ? frames() - at : static_cast<std::int64_t>(n);
        const auto count =
            static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(n)));
        bytes.resize(count * frame);
        std::istream& in = source.stream();
        // A short read leaves the fail bit set, and seekg would then do nothing.
        in.clear();
        // Worked out from `at`, not from where the last read stopped: with data at byte 44 and
        // 4-byte frames, frame 1000 is at byte 4044.
        in.seekg(static_cast<std::streamoff>(wav.get_data_offset() + static_cast<std::uint64_t>(at) * frame));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A frame cut off by the end is dropped: 4098 bytes of 4-byte frames make 1024 whole ones.
        const std::size_t whole = static_cast<std::size_t>(in.gcount()) / frame;
        // Emptied so that pair i of `decoded` is pair i of this block.
        decoded.clear();
        decode_frames(wav.format(), std::span(bytes.data(), whole * frame), decoded);
        for (std::size_t i = 0; i < whole; ++i) {
            pairs[2 * i] = static_cast<std::int16_t>(decoded.getLeft(static_cast<int>(i)));
            pairs[2 * i + 1] = static_cast<std::int16_t>(decoded.getRight(static_cast<int>(i)));
        }
        at += static_cast<std::int64_t>(whole);
        return whole;
    }

  private:
    std::int64_t frames() const {
        // The division leaves out an incomplete last frame.
        return open_ended ? -1 : static_cast<std::int64_t>(wav.get_data_size() / frame);
    }

    input_source source;
    WavFileForIO wav;
    std::size_t frame = 1;
    bool open_ended = false;
    std::vector<std::uint8_t> bytes;
    sample decoded;
};

class sndfile_stream_frames : public forward_frames {
  public:
    sndfile_stream_frames(input_source source, const std::string& name) : source(std::move(source)) {
        static SF_VIRTUAL_IO io{length_of, seek_in, read_from, write_none, tell_of};
        file = sf_open_virtual(&io, SFM_READ, &info, this);
        // Looked at before the null handle, so that the stream's own error is thrown rather than
        // libsndfile's message about it.
        if (failure) {
            // The destructor does not run when a constructor throws, so a handle that did open is
            // closed here.
            if (file != nullptr) {
                sf_close(file);
            }
            std::rethrow_exception(failure);
        }
        if (file == nullptr) {
            throw yammo_error(name, std::string("cannot read: ") + sf_strerror(nullptr));
        }
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE); // as the whole read decodes
    }
    ~sndfile_stream_frames() override { sf_close(file); }
    sndfile_stream_frames(const sndfile_stream_frames&) = delete;
    sndfile_stream_frames& operator=(const sndfile_stream_frames&) = delete;

    reader_abilities abilities() const override { return {false, declared(), true}; }
    frame_layout layout() const override {
        return {info.samplerate, info.channels, declared() ? info.frames : -1, 0};
    }

    std::size_t read(std::int16_t* pairs, std::size_t n) override {
        const auto c = static_cast<std::size_t>(info.channels);
        // sf_readf_short counts frames, not values, and may fill n times the channel count.
        values.resize(n * c);
        const auto got =
            static_cast<std::size_t>(sf_readf_short(file, values.data(), static_cast<sf_count_t>(n)));
        if (failure) {
            // The exchange empties `failure`, so one error is thrown once; frames decoded in the
            // same call are neither handed out nor counted in `at`.
            std::rethrow_exception(std::exchange(failure, nullptr));
        }
        for (std::size_t i = 0; i < got; ++i) {
            pairs[2 * i] = values[i * c];
            pairs[2 * i + 1] = values[i * c + (c > 1 ? 1 : 0)];
        }
        at += static_cast<std::int64_t>(got);
        return got;
    }

    // Covers libsndfile's own errors only; those of the stream leave read as exceptions.
    bool failed() const override { return sf_error(file) != SF_ERR_NO_ERROR; }

  private:
    bool declared() const { return info.frames > 0 && info.frames != SF_COUNT_MAX; }

    // A stream's length, where it ended within its head; otherwise one large enough for any header, small
    // enough that libsndfile's arithmetic on it does not overflow.
    static sf_count_t length_of(void* data) {
        return static_cast<sf_count_t>(self(data).source.size().value_or(std::uint64_t{1} << 48));
    }
    static sndfile_stream_frames& self(void* data) { return *static_cast<sndfile_stream_frames*>(data); }
    static std::istream& in(void* data) { return self(data).source.stream(); }
    // A read error is carried past libsndfile's C frames and thrown once they are left.
    static sf_count_t seek_in(sf_count_t offset, int whence, void* data) {
        try {
            std::istream& s = in(data);
            // Reading to the end sets the fail bit; unless it is cleared, seekg has no effect and
            // tellg gives -1.
            s.clear();
            s.seekg(offset, whence == SEEK_SET   ? std::ios::beg
                            : whence == SEEK_CUR ? std::ios::cur
                                                 : std::ios::end);
            return static_cast<sf_count_t>(s.tellg());
        } catch (...) {
            self(data).failure = std::current_exception();
            return -1;
        }
    }
    static sf_count_t read_from(void* to, sf_count_t count, void* data) {
        try {
            std::istream& s = in(data);
            // The flags are not cleared here: after a short read, further reads return 0 until a
            // seek or a tell clears them.
            s.read(static_cast<char*>(to), count);
            return s.gcount();
        } catch (...) {
            self(data).failure = std::current_exception();
            return 0;
        }
    }
    static sf_count_t write_none(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell_of(void* data) {
        std::istream& s = in(data);
        s.clear();
        return static_cast<sf_count_t>(s.tellg());
    }

    input_source source;
    std::exception_ptr failure;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    std::vector<short> values;
};

} // namespace

std::unique_ptr<frame_reader> open_stream_frames(input_source source, const std::string& name) {
    const std::string head = source.first_bytes(12);
    // WAVE is not asked for, so a RIFF file of another kind, or one that ends after these four
    // bytes, goes to the RIFF reader too.
    if (head.starts_with("RIFF")) {
        return std::make_unique<wav_stream_frames>(std::move(source), name);
    }
    return std::make_unique<sndfile_stream_frames>(std::move(source), name);
}

} // namespace yammo
