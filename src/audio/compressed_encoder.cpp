/*
 * Encodes pairs of samples through libsndfile's virtual I/O and can decode the result again to
 * measure it. take() hands over blocks of frames; libsndfile calls back into the io_ functions,
 * which keep a position in encoder_io and pass the bytes to an encoded_bytes: memory, a safe file
 * or a stream. Exceptions come back by way of encoder_io, rethrown once libsndfile has returned.
 * The order is take(), then decoded() if wanted, then finish(); whichever of the last two comes
 * first closes the encoder, so take() must not follow either.
 */
#include "audio/compressed_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

#include <ebur128.h>

#include "audio/clamp16.h"
#include "audio/output_file.h"
#include "error.h"
#include "platform/safe_file.h"
#include "platform/streamed_file.h"

namespace yammo {

// Where an encoder's bytes go, written and gone back over as libsndfile writes a file on disk.
class encoded_bytes {
  public:
    virtual ~encoded_bytes() = default;
    virtual std::uint64_t length() const = 0;
    virtual void write_at(std::uint64_t offset, const char* bytes, std::size_t count) = 0;
    // How many of `count` bytes there were to read back.
    virtual std::size_t read_at(std::uint64_t offset, char* to, std::size_t count) = 0;
    // Every byte, where they were held in memory.
    virtual std::string taken() { return {}; }
};

// libsndfile's file: the bytes and where it is in them. A failure to write them cannot pass through
// libsndfile's C: the first is kept, libsndfile told that nothing more is written or read, and it is
// thrown once libsndfile returns.
struct encoder_io {
    std::unique_ptr<encoded_bytes> bytes;
    // One position serves both reading and writing, so decoded() has to set it back to 0 before it
    // opens the finished bytes.
    sf_count_t at = 0;
    std::exception_ptr failure;
    void throw_any_failure() {
        if (failure) {
            std::rethrow_exception(failure); // kept: libsndfile closing writes nothing more
        }
    }
};

namespace {

class bytes_in_memory : public encoded_bytes {
  public:
    std::uint64_t length() const override { return bytes.size(); }
    void write_at(std::uint64_t offset, const char* from, std::size_t count) override {
        // A write may overlap what is there, run past the end or start beyond it: the string grows
        // to the write's last byte, any gap is zeros, and a rewrite inside it leaves the length
        // alone.
        const auto end = static_cast<std::size_t>(offset + count);
        if (end > bytes.size()) {
            bytes.resize(end);
        }
        std::memcpy(bytes.data() + offset, from, count);
    }
    std::size_t read_at(std::uint64_t offset, char* to, std::size_t count) override {
        // At or past the end this is 0 rather than a wrapped subtraction, and near the end it is
        // what remains: 10 bytes held, offset 8 and count 5 give 2.
        const std::size_t n =
            offset >= bytes.size() ? 0 : std::min<std::size_t>(bytes.size() - offset, count);
        std::memcpy(to, bytes.data() + offset, n);
        return n;
    }
    // Moves the bytes out instead of copying them, which is why decoded() has to come before
    // finish().
    std::string taken() override { return std::move(bytes); }

  private:
    std::string bytes;
};

class bytes_in_safe_file : public encoded_bytes {
  public:
    explicit bytes_in_safe_file(safe_file& file) : file(file) {}
    std::uint64_t length() const override { return file.size(); }
    void write_at(std::uint64_t offset, const char* from, std::size_t count) override {
        file.write_at(offset, from, count);
    }
    std::size_t read_at(std::uint64_t offset, char* to, std::size_t count) override {
        return file.read_at(offset, to, count);
    }

  private:
    safe_file& file;
};

// What goes on is not kept, so nothing is read back.
class bytes_streamed : public encoded_bytes {
  public:
    explicit bytes_streamed(streamed_file& to) : to(to) {}
    std::uint64_t length() const override { return gone_on; }
    void write_at(std::uint64_t offset, const char* from, std::size_t count) override {
        // How many leading bytes of this write fall on ones already sent. With 1000 gone on, 300
        // bytes at offset 900 split into 100 to write again and 200 to append; 40 bytes at offset
        // 0 are all written again, and gone_on stays at 1000.
        const auto again = static_cast<std::size_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(gone_on) - static_cast<std::int64_t>(offset),
                                     0, static_cast<std::int64_t>(count)));
        if (again > 0 && to.is_file()) {
            to.write_at(offset, from, again);
        }
        if (count > again) {
            to.write(from + again, count - again); // a reader gone is seen later
            gone_on += count - again;
        }
    }
    // Reading nothing makes libsndfile's open for reading fail, which decoded() turns into an
    // empty result.
    std::size_t read_at(std::uint64_t, char*, std::size_t) override { return 0; }

  private:
    streamed_file& to;
    std::uint64_t gone_on = 0;
};

sf_count_t io_length(void* data) {
    return static_cast<sf_count_t>(static_cast<encoder_io*>(data)->bytes->length());
}
sf_count_t io_seek(sf_count_t offset, int whence, void* data) {
    auto& io = *static_cast<encoder_io*>(data);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? io.at : io_length(data);
    // A seek to before the start stops at 0, so the casts to unsigned offsets below never see a
    // negative position. There is no upper limit: a position past the end is allowed.
    io.at = std::max<sf_count_t>(0, base + offset);
    return io.at;
}
sf_count_t io_read(void* to, sf_count_t count, void* data) {
    auto& io = *static_cast<encoder_io*>(data);
    // Once a failure is kept, the bytes are not touched again, so the first exception is the one
    // reported.
    if (io.failure) {
        return 0;
    }
    try {
        const auto n = static_cast<sf_count_t>(io.bytes->read_at(
            static_cast<std::uint64_t>(io.at), static_cast<char*>(to), static_cast<std::size_t>(count)));
        io.at += n;
        return n;
    } catch (...) {
        io.failure = std::current_exception();
        return 0;
    }
}
sf_count_t io_write(const void* from, sf_count_t count, void* data) {
    auto& io = *static_cast<encoder_io*>(data);
    if (io.failure) {
        return 0;
    }
    try {
        io.bytes->write_at(static_cast<std::uint64_t>(io.at), static_cast<const char*>(from),
                           static_cast<std::size_t>(count));
    } catch (...) {
        io.failure = std::current_exception();
        return 0;
    }
    // Moves on only after the write succeeded, so a failed one leaves the position where it was.
    io.at += count;
    return count;
}
sf_count_t io_tell(void* data) {
    return static_cast<encoder_io*>(data)->at;
}

// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO io_calls{io_length, io_seek, io_read, io_write, io_tell};

} // namespace

compressed_encoder::compressed_encoder(output_format format, const std::string& name, output_shape shape)
    : compressed_encoder(format, name, shape, std::make_unique<bytes_in_memory>()) {}

compressed_encoder::compressed_encoder(output_format format, const std::string& name, output_shape shape,
                                       safe_file& to)
    : compressed_encoder(format, name, shape, std::make_unique<bytes_in_safe_file>(to)) {}

compressed_encoder::compressed_encoder(output_format format, const std::string& name, output_shape shape,
                                       streamed_file& to)
    : compressed_encoder(format, name, shape, std::make_unique<bytes_streamed>(to)) {}

compressed_encoder::compressed_encoder(output_format format, const std::string& name, output_shape shape,
                                       std::unique_ptr<encoded_bytes> bytes)
    : format(format), name(name), channels(shape.channels), io(std::make_unique<encoder_io>()) {
    // Must be in place before the open below, during which libsndfile may already call the io_
    // functions.
    io->bytes = std::move(bytes);
    shape = file_shape(format, shape);
    SF_INFO info{};
    info.samplerate = shape.rate;
    info.channels = shape.channels;
    switch (format) {
    case output_format::flac:
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        break;
    case output_format::ogg:
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        break;
    case output_format::opus:
        info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
        break;
    case output_format::mp3:
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        break;
    case output_format::aiff:
    case output_format::wav: // only where a caller wants WAV through libsndfile
        info.format = (format == output_format::aiff ? SF_FORMAT_AIFF : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
        break;
    }
    // libsndfile keeps this pointer until the file is closed. The encoder_io is on the heap and
    // owned by the encoder, so the address holds for as long as the handle does.
    file = sf_open_virtual(&io_calls, SFM_WRITE, &info, io.get());
    if (file == nullptr) {
        throw yammo_error(name, "cannot encode " + format_name(format) + " at " + std::to_string(shape.rate) +
                                    " Hz: " + sf_strerror(nullptr));
    }
}

compressed_encoder::~compressed_encoder() {
    // Reached with an open file when neither finish() nor decoded() ran, or the constructor's
    // caller gave up midway. Closing may still write through io, which is alive here because
    // members are destroyed after this body; a failure kept then is dropped, as a destructor
    // should not throw.
    if (file != nullptr) {
        sf_close(file);
    }
}

void compressed_encoder::take(const value* left, const value* right, std::size_t n) {
    // 16-bit values go in as they are, so that FLAC keeps every one exactly; MP3 and Opus are handed
    // those values as floats, since libsndfile 1.2.0 distorts MP3 written from 16-bit values.
    constexpr std::size_t block = 1 << 14;
    const auto c = static_cast<std::size_t>(channels);
    // Works in blocks so that the scratch buffers stay small however large n is: 40000 pairs go in
    // as 16384, 16384 and 7232.
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        shorts.resize(c * count);
        if (c == 2) {
            interleave_samples(left + first, right + first, count, shorts.data());
        } else {
            // A mono file takes the left value alone, since its pairs hold the same value twice.
            for (std::size_t i = 0; i < count; ++i) {
                shorts[i] = clamp16(left[first + i]);
            }
        }
        sf_count_t written = 0;
        if (format == output_format::mp3 || format == output_format::opus) {
            floats.resize(shorts.size());
            for (std::size_t i = 0; i < shorts.size(); ++i) {
                // Dividing by a power of two is exact in a float: -32768 becomes -1, 16384 becomes
                // 0.5, and 32767 stays just below 1.
                floats[i] = static_cast<float>(shorts[i]) / 32768.0F;
            }
            written = sf_writef_float(file, floats.data(), static_cast<sf_count_t>(count));
        } else {
            written = sf_writef_short(file, shorts.data(), static_cast<sf_count_t>(count));
        }
        // Comes before the count is checked, so that a failed write surfaces as its own exception
        // and not as libsndfile's account of a short write.
        io->throw_any_failure();
        if (written != static_cast<sf_count_t>(count)) {
            throw yammo_error(name, std::string("cannot encode: ") + sf_strerror(file));
        }
    }
}

void compressed_encoder::complete() {
    if (file == nullptr) {
        return;
    }
    if (io->bytes->length() == 0 && format != output_format::ogg) {
        // No audio at all still makes a file with its header: FLAC's stream info, MP3's info frame.
        // (Vorbis writes its headers anyway.)
        sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
    // Closing flushes what the encoder still holds and may rewrite the header, so writes can fail
    // here too. The handle is cleared before the rethrow, which keeps the destructor or a second
    // complete() from closing it again.
    sf_close(file);
    file = nullptr;
    io->throw_any_failure();
}

std::string compressed_encoder::finish() {
    complete();
    return io->bytes->taken();
}

std::optional<decoded_reading> compressed_encoder::decoded() {
    complete();
    io->at = 0;
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> decoded(
        sf_open_virtual(&io_calls, SFM_READ, &info, io.get()), sf_close);
    // Checked before the null test: a read that threw must not pass for bytes that cannot be read
    // back.
    io->throw_any_failure();
    if (!decoded) {
        return std::nullopt; // gone on as it was made
    }
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
        ebur128_init(static_cast<unsigned>(info.channels), static_cast<unsigned long>(info.samplerate),
                     EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_I),
        [](ebur128_state* m) { ebur128_destroy(&m); });
    if (!meter) {
        throw yammo_error(name, "cannot measure the loudness of " + std::to_string(info.channels) +
                                    " channels at " + std::to_string(info.samplerate) + " Hz");
    }
    constexpr sf_count_t block = 1 << 13;
    std::vector<float> frames(static_cast<std::size_t>(block * info.channels));
    sf_count_t n = 0;
    // A kept read failure also ends this loop with 0, as the end of the audio does; the check
    // after it tells them apart.
    while ((n = sf_readf_float(decoded.get(), frames.data(), block)) > 0) {
        ebur128_add_frames_float(meter.get(), frames.data(), static_cast<std::size_t>(n));
    }
    io->throw_any_failure();
    double peak = 0;
    for (unsigned channel = 0; channel < static_cast<unsigned>(info.channels); ++channel) {
        double p = 0;
        ebur128_true_peak(meter.get(), channel, &p);
        peak = std::max(peak, p);
    }
    decoded_reading reading;
    // A peak of 1 is 0 dB and 0.5 about -6.02 dB; silence would ask for the logarithm of 0 and is
    // given as minus infinity.
    reading.true_peak_db = peak > 0 ? 20 * std::log10(peak) : -std::numeric_limits<double>::infinity();
    // Set first, so that the reading is minus infinity if the call below leaves it unwritten.
    reading.lufs = -std::numeric_limits<double>::infinity();
    ebur128_loudness_global(meter.get(), &reading.lufs);
    return reading;
}

} // namespace yammo
