/*
 * Decodes an audio file to 16-bit stereo pairs through libsndfile, which gets the file's bytes
 * from callbacks instead of from the descriptor. The callbacks keep their own position and read
 * with pread, which leaves the descriptor's offset alone, so several readers can share it. They
 * serve libsndfile from a block read ahead, and note a failed pread for failed() to report, as a
 * callback can only return a short count. Two free functions tell which formats seek exactly and
 * how much to decode before a range.
 */
#include "audio/sndfile_frames.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include "error.h"

namespace yammo {

namespace {

class sndfile_frames : public frame_reader {
  public:
    sndfile_frames(int fd, std::uint64_t size, const std::string& name, SF_INFO& info,
                   std::shared_ptr<const void> keep)
        : fd(fd), size(size), keep(std::move(keep)) {
        static SF_VIRTUAL_IO io{length_of, seek_in, read_from, write_none, tell_of};
        info = {};
        // libsndfile already calls the callbacks during this open, so everything they use (fd,
        // size, position, held) has to be initialised before the constructor's body runs.
        file = sf_open_virtual(&io, SFM_READ, &info, this);
        if (file == nullptr) {
            throw yammo_error(name, std::string("cannot read: ") + sf_strerror(nullptr));
        }
        channels = info.channels;
        // SF_COUNT_MAX is libsndfile's mark for a length it does not know; that and 0 are both
        // given as -1 in the layout.
        const bool declared = info.frames > 0 && info.frames != SF_COUNT_MAX;
        can = {info.seekable != 0 && seeks_exactly(info.format, info.samplerate, info.channels), declared,
               false};
        shape = {info.samplerate, info.channels, declared ? info.frames : -1, preroll_frames(info.format)};
        // As the whole file's reader decodes: floats beyond full scale are clipped, not wrapped.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    // The body runs before the members go, so `keep` still holds the descriptor while libsndfile
    // closes.
    ~sndfile_frames() override { sf_close(file); }
    // libsndfile holds `this` as its callback data, so the object must stay at one address.
    sndfile_frames(const sndfile_frames&) = delete;
    sndfile_frames& operator=(const sndfile_frames&) = delete;

    reader_abilities abilities() const override { return can; }
    frame_layout layout() const override { return shape; }

    // sf_seek returns the frame it reached or -1, so a failed seek compares unequal.
    bool seek(std::int64_t first) override { return sf_seek(file, first, SEEK_SET) == first; }

    std::size_t read(std::int16_t* pairs, std::size_t n) override {
        const auto c = static_cast<std::size_t>(channels);
        // Stereo is decoded straight into the caller's buffer; other layouts go through `values`
        // first.
        if (c == 2) {
            return static_cast<std::size_t>(sf_readf_short(file, pairs, static_cast<sf_count_t>(n)));
        }
        values.resize(n * c);
        const auto got =
            static_cast<std::size_t>(sf_readf_short(file, values.data(), static_cast<sf_count_t>(n)));
        // Of more than two channels the first two are kept, and mono is doubled: frame 2 of six
        // channels gives values 12 and 13, frame 2 of mono gives value 2 twice.
        for (std::size_t i = 0; i < got; ++i) {
            pairs[2 * i] = values[i * c];
            pairs[2 * i + 1] = values[i * c + (c > 1 ? 1 : 0)];
        }
        return got;
    }

    bool failed() const override { return sf_error(file) != SF_ERR_NO_ERROR || read_failed; }

  private:
    static sndfile_frames& self(void* data) { return *static_cast<sndfile_frames*>(data); }
    static sf_count_t length_of(void* data) { return static_cast<sf_count_t>(self(data).size); }
    static sf_count_t seek_in(sf_count_t offset, int whence, void* data) {
        sndfile_frames& s = self(data);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? s.position
                                                     : static_cast<sf_count_t>(s.size);
        // The place is not held to the file's size; from a position past the end, the next read
        // finds no bytes and returns 0.
        s.position = base + offset;
        return s.position;
    }
    static sf_count_t read_from(void* to, sf_count_t count, void* data) {
        sndfile_frames& s = self(data);
        auto* into = static_cast<char*>(to);
        sf_count_t got = 0;
        // A request may span several blocks: 100000 bytes from position 0 of a long file take
        // 65536 from the first fill and 34464 from a second one at 65536.
        while (got < count) {
            if (s.position < s.held_from ||
                s.position >= s.held_from + static_cast<sf_count_t>(s.held.size())) {
                // An MP3's seek reads every frame's header on its way: read ahead, not a call per header.
                if (!s.fill(s.position)) {
                    break;
                }
            }
            const sf_count_t offset = s.position - s.held_from;
            const sf_count_t n = std::min(count - got, static_cast<sf_count_t>(s.held.size()) - offset);
            std::copy_n(s.held.data() + offset, n, into + got);
            got += n;
            s.position += n;
        }
        return got;
    }
    // Reads the bytes from `at` on into `held`; false at the end of the file or on an error.
    bool fill(sf_count_t at) {
        held.resize(read_ahead);
        std::size_t got = 0;
        while (got < held.size()) {
            // pread may return fewer bytes than asked, so it is called until the block is full,
            // the file ends or an error comes; bytes read before an error are still served.
            const ssize_t n = ::pread(fd, held.data() + got, held.size() - got,
                                      static_cast<off_t>(at) + static_cast<off_t>(got));
            if (n <= 0) {
                read_failed = read_failed || n < 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // Cut to what was read, because read_from takes held.size() as the end of the valid bytes.
        held.resize(got);
        held_from = at;
        return got > 0;
    }
    static sf_count_t write_none(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell_of(void* data) { return self(data).position; }

    int fd;
    std::uint64_t size;
    std::shared_ptr<const void> keep;
    reader_abilities can;
    frame_layout shape;
    static constexpr std::size_t read_ahead = 1 << 16;
    sf_count_t position = 0;
    std::vector<char> held; // the file's bytes from held_from on
    sf_count_t held_from = 0;
    bool read_failed = false;
    SNDFILE* file = nullptr;
    int channels = 0;
    std::vector<short> values;
};

} // namespace

std::unique_ptr<frame_reader> open_sndfile_frames(int fd, std::uint64_t size, const std::string& name,
                                                  SF_INFO* info, std::shared_ptr<const void> keep) {
    // Stands in when the caller wants no info; it ends with this call, so the reader copies what
    // it needs while it is constructed.
    SF_INFO seen{};
    return std::make_unique<sndfile_frames>(fd, size, name, info != nullptr ? *info : seen, std::move(keep));
}

bool seeks_exactly(int format, int rate, int channels) {
    // The mask drops the container and byte order, leaving the encoding alone to decide.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return true;
    case SF_FORMAT_MPEG_LAYER_III:
        return rate >= 32000 && channels == 2;
    default:
        return false;
    }
}

std::int64_t preroll_frames(int format) {
    // Ten MP3 frames: four were not always enough for the bit reservoir of a variable bitrate.
    return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III ? 11520 : 0;
}

} // namespace yammo
