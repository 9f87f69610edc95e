#include "audio/other_formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <dlfcn.h>
#include <mpg123.h>
#include <sndfile.h>

#include "audio/decode_into_sample.h"
#include "audio/longest_recording.h"
#include "audio/resample.h"
#include "audio/sample_rate.h"
#include "audio/sndfile_frames.h"
#include "audio/wav_format.h"
#include "error.h"

namespace yammo {

namespace {

// A length for a stream, or for a file that its header claims is longer: large enough for any header,
// small enough that libsndfile's arithmetic on it does not overflow.
constexpr sf_count_t open_length = sf_count_t{1} << 48;

struct stream_source {
    std::istream& in;
    sf_count_t length;
    std::exception_ptr failure; // a read error, carried past libsndfile's C frames
};

sf_count_t source_length(void* data) {
    return static_cast<stream_source*>(data)->length;
}

sf_count_t source_seek(sf_count_t offset, int whence, void* data) {
    auto& s = *static_cast<stream_source*>(data);
    try {
        s.in.clear();
        const auto dir = whence == SEEK_SET   ? std::ios::beg
                         : whence == SEEK_CUR ? std::ios::cur
                                              : std::ios::end;
        s.in.seekg(offset, dir);
        return static_cast<sf_count_t>(s.in.tellg());
    } catch (...) {
        s.failure = std::current_exception();
        return -1;
    }
}

sf_count_t source_read(void* to, sf_count_t count, void* data) {
    auto& s = *static_cast<stream_source*>(data);
    try {
        s.in.read(static_cast<char*>(to), count);
        return s.in.gcount();
    } catch (...) {
        s.failure = std::current_exception();
        return 0;
    }
}

sf_count_t source_write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t source_tell(void* data) {
    auto& s = *static_cast<stream_source*>(data);
    s.in.clear();
    return static_cast<sf_count_t>(s.in.tellg());
}

using sndfile_ptr = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

sndfile_ptr open_virtual(stream_source& source, SF_INFO& info) {
    static SF_VIRTUAL_IO io{source_length, source_seek, source_read, source_write, source_tell};
    info = SF_INFO{};
    source.in.clear();
    source.in.seekg(0);
    sndfile_ptr opened(sf_open_virtual(&io, SFM_READ, &info, &source), sf_close);
    if (source.failure) {
        std::rethrow_exception(source.failure);
    }
    return opened;
}

// What a file that nothing here reads seems to be, from its first bytes.
std::string looks_like(const std::string& first) {
    std::string head = first.substr(0, 12);
    head.resize(12, '\0');
    const auto at = [&](std::size_t offset, const char* tag) {
        return std::memcmp(head.data() + offset, tag, std::strlen(tag)) == 0;
    };
    if (at(4, "ftyp")) {
        return "an MP4 or M4A (AAC) file";
    }
    if (at(0, "\x30\x26\xb2\x75")) {
        return "a WMA (ASF) file";
    }
    if (at(0, "RIFF") && at(8, "AVI ")) {
        return "an AVI video";
    }
    if (at(0, "\x1a\x45\xdf\xa3")) {
        return "a Matroska or WebM file";
    }
    if (at(0, "ID3") || (static_cast<unsigned char>(head[0]) == 0xFF && (head[1] & 0xE0) == 0xE0)) {
        return "an MPEG audio file";
    }
    if (at(0, "OggS")) {
        return "an Ogg file of a kind not read here";
    }
    if (at(0, "RIFF")) {
        return "a RIFF file that is not WAVE";
    }
    return "";
}

[[noreturn]] void refuse(const std::string& first, const std::string& name) {
    const std::string seems = looks_like(first);
    throw yammo_error(name, "not a recording yammo can read" +
                                (seems.empty() ? std::string(" (") + readable_formats + " are)"
                                               : ": it looks like " + seems) +
                                "; convert it to WAV or FLAC first, for example with ffmpeg -i or sox");
}

std::string first_bytes(std::istream& in) {
    std::string head(12, '\0');
    in.clear();
    in.seekg(0);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

// An AIFF's rate as its COMM chunk has it, an 80-bit float that libsndfile rounds up to at least 1.
std::optional<double> aiff_rate(std::istream& in) {
    const auto big_endian = [](const unsigned char* p, int n) {
        std::uint64_t v = 0;
        for (int k = 0; k < n; ++k) {
            v = v << 8 | p[k];
        }
        return v;
    };
    std::array<unsigned char, 26> chunk{};
    in.clear();
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(chunk.data()), 12) || std::memcmp(chunk.data(), "FORM", 4) != 0 ||
        (std::memcmp(chunk.data() + 8, "AIFF", 4) != 0 && std::memcmp(chunk.data() + 8, "AIFC", 4) != 0)) {
        return std::nullopt;
    }
    std::uint64_t pos = 12;
    for (int k = 0; k < 64; ++k) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()))) {
            return std::nullopt;
        }
        if (std::memcmp(chunk.data(), "COMM", 4) == 0) {
            // After channels, frames and bits: sign and exponent in 16 bits, then a 64-bit mantissa.
            const unsigned char* rate = chunk.data() + 16;
            const int exponent = static_cast<int>(big_endian(rate, 2) & 0x7FFF);
            const auto mantissa = static_cast<double>(big_endian(rate + 2, 8));
            return exponent == 0 && mantissa == 0 ? 0.0 : std::ldexp(mantissa, exponent - 16383 - 63);
        }
        const std::uint64_t size = big_endian(chunk.data() + 4, 4);
        pos += 8 + size + (size & 1);
    }
    return std::nullopt;
}

void check_rate(std::istream& in, const SF_INFO& info, const std::string& name) {
    double rate = std::max(0, info.samplerate);
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF) {
        // libsndfile reads on from where it left the stream.
        in.clear();
        const auto was = in.tellg();
        rate = aiff_rate(in).value_or(rate);
        in.clear();
        in.seekg(was);
    }
    if (const std::string reason = rate_reason(rate); !reason.empty()) {
        throw yammo_error(name, reason);
    }
}

// Whether libsndfile's log of the header says the file is shorter than a size in it claims: its lines
// "FORM : 352846 (should be 176419)" and "Chunk size 352808 > file length 176427".
bool log_says_cut_off(SNDFILE* file) {
    std::array<char, 8192> log{};
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    std::istringstream lines(log.data());
    static const std::regex should_be(R"(: (\d+) \(should be (\d+)\))");
    static const std::regex past_end(R"(size (\d+) > file length (\d+))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if ((std::regex_search(line, m, should_be) || std::regex_search(line, m, past_end)) &&
            std::stoull(m[1]) > std::stoull(m[2])) {
            return true;
        }
    }
    return false;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// The most frames `bytes` of a file in `format` can hold, packed as densely as its encoding allows and
// then some: what a length declared in its header is measured against. An MPEG frame of 576 samples
// takes at least 24 bytes, a FLAC frame of up to 65535 at least 10, and no other encoding packs tighter.
double most_frames_in(int format, std::uint64_t bytes) {
    const double per_byte = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? 48 : 8192;
    return static_cast<double>(bytes) * per_byte;
}

} // namespace

other_format read_other_format(std::istream& in, std::uint64_t size, const std::string& name,
                               sample& destination, const std::function<void(double)>& progress,
                               const decode_threads& threads, pair_file* decoded) {
    const bool streaming = size == unknown_size;
    stream_source source{in, streaming ? open_length : static_cast<sf_count_t>(size), nullptr};
    SF_INFO info{};
    sndfile_ptr opened = open_virtual(source, info);
    // A header that promises more than the file holds is taken at its word, so that what is there
    // can be read.
    bool cut_off = false;
    if (opened == nullptr && !streaming && sf_error(nullptr) == SF_ERR_MALFORMED_FILE) {
        source.length = open_length;
        opened = open_virtual(source, info);
        cut_off = opened != nullptr;
    }
    SNDFILE* file = opened.get();
    if (file == nullptr || info.channels < 1) {
        refuse(first_bytes(in), name);
    }
    check_rate(in, info, name);
    cut_off = cut_off || log_says_cut_off(file);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE); // floats beyond full scale are clipped, not wrapped
    destination.clear();
    const double rate_ratio = double{SAMPLE_RATE} / info.samplerate;
    // A count of 0 or SF_COUNT_MAX is a length the file does not declare: FLAC and Ogg written as a
    // stream. Nothing is reserved for it, and the reading goes on to the end. So it is too with a count
    // that the file's bytes cannot hold, a damaged header's; a stream's is found out as it is read.
    bool declared = info.frames > 0 && info.frames != SF_COUNT_MAX;
    other_format found{info.samplerate, info.channels, info.format, {}};
    if (declared && !streaming && static_cast<double>(info.frames) > most_frames_in(info.format, size)) {
        const double seconds = static_cast<double>(info.frames) / info.samplerate;
        found.warnings.push_back(
            quoted_name(name) + ": its header declares " +
            (seconds < 3600 ? seconds_text(seconds) + " s"
                            : std::to_string(static_cast<long long>(seconds / 3600)) + " hours") +
            " of audio, more than its " + std::to_string(size) + " bytes can hold; reading what is there");
        declared = false;
    }
    const double claimed = static_cast<double>(info.frames) * rate_ratio;
    if (declared && !streaming && claimed > longest_recording_pairs && !cut_off) {
        throw yammo_error(name, too_long_reason(claimed));
    }
    // The header's length is only a claim: room is made ahead for no more than the file could
    // plausibly hold, and the buffer grows beyond that if the audio really is longer.
    // Another rate is converted block by block, so no second whole recording is held.
    decoding_target into(info.samplerate, info.channels, name, destination, decoded, threads.keep_rate);
    if (declared && !streaming) {
        const double plausible = (static_cast<double>(size) * 64 + 65536) * rate_ratio;
        into.reserve(static_cast<std::size_t>(std::min({claimed, plausible, longest_recording_pairs})) +
                     1024);
    }
    // The ranges on every core: a whole file whose every frame can be sought, at its declared length.
    const bool converts = info.samplerate != SAMPLE_RATE && !threads.keep_rate;
    if (threads.fd >= 0 && (threads.jobs != 1 || converts) && declared && !streaming && !cut_off &&
        seeks_exactly(info.format, info.samplerate, info.channels)) {
        const ranged_recording ranges{[&] { return open_sndfile_frames(threads.fd, size, name); },
                                      info.frames,
                                      info.samplerate,
                                      info.channels == 1,
                                      preroll_frames(info.format),
                                      0,
                                      threads.keep_rate};
        if (decode_into(destination, ranges, threads.jobs, progress, decoded)) {
            return found;
        }
        destination.clear(); // a file that is not as its header says: one decoder reads it as it is
    }
    const auto channels = static_cast<std::size_t>(info.channels);
    // Blocks small enough that what they become stays small too.
    const auto block =
        std::max<sf_count_t>(64, static_cast<sf_count_t>(std::min(
                                     (1 << 16) / into.growth(), (1 << 20) / static_cast<double>(channels))));
    std::vector<short> values(static_cast<std::size_t>(block) * channels);
    sf_count_t read = 0;
    for (sf_count_t n; (n = sf_readf_short(file, values.data(), block)) > 0;) {
        // Checked before the block is added, while the count still fits its 32 bits.
        const double after =
            static_cast<double>(into.length()) + static_cast<double>(n) * into.growth() + 2048;
        if (after > longest_recording_pairs) {
            throw yammo_error(name, too_long_reason(after));
        }
        sample::value* to = into.next().grow(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            to[2 * i] = values[i * channels];
            to[2 * i + 1] = values[i * channels + (channels > 1 ? 1 : 0)];
        }
        into.take();
        read += n;
        if (progress && declared) {
            progress(std::min(1.0, static_cast<double>(read) / static_cast<double>(info.frames)));
        } else if (progress && !streaming && size > 0) {
            progress(std::min(1.0, static_cast<double>(source_tell(&source)) / static_cast<double>(size)));
        }
    }
    if (source.failure) {
        std::rethrow_exception(source.failure);
    }
    into.finish();
    const bool failed = sf_error(file) != SF_ERR_NO_ERROR;
    // Ogg finds its length from its last page: a file cut off has none.
    const bool no_last_page =
        (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && info.frames == SF_COUNT_MAX;
    // An MP3 without a frame count in its first frame has its length estimated from its size, a
    // little off either way.
    const double counted = static_cast<double>(info.frames) *
                           ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? 0.98 : 1.0);
    cut_off = cut_off || failed || (declared && static_cast<double>(read) < counted) ||
              (no_last_page && !streaming);
    if (read == 0 && failed) {
        throw yammo_error(name, std::string("cannot read: ") + sf_strerror(file));
    }
    if (read == 0 && cut_off) {
        throw yammo_error(name, "cut off before any of its audio");
    }
    if (cut_off) {
        found.warnings.push_back(quoted_name(name) + ": the file is cut off after " +
                                 seconds_text(static_cast<double>(read) / info.samplerate) +
                                 " s of audio; reading what is there");
    }
    return found;
}

other_format recognise_other_format(const std::string& head, const std::string& name) {
    std::istringstream in(head);
    stream_source source{in, open_length, nullptr};
    SF_INFO info{};
    const sndfile_ptr opened = open_virtual(source, info);
    if (opened == nullptr && head.starts_with("ID3")) {
        // An MP3's tags (a cover picture) may fill the head before its first frame: the copy is sized
        // for the most an MP3 can hold.
        return {48000, 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {}};
    }
    if (opened == nullptr || info.channels < 1) {
        refuse(head, name);
    }
    check_rate(in, info, name);
    return {info.samplerate, info.channels, info.format, {}};
}

std::uint64_t largest_file_of(const other_format& format) {
    int bytes = 2; // a compressed encoding takes fewer bytes than 16-bit PCM
    switch (format.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
        bytes = 3;
        break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        bytes = 4;
        break;
    case SF_FORMAT_DOUBLE:
        bytes = 8;
        break;
    default:
        break;
    }
    const double frames = longest_recording_pairs * format.sample_rate / SAMPLE_RATE;
    // Room for the header and chunks around the audio too.
    return static_cast<std::uint64_t>(frames * format.channels * bytes) + (std::uint64_t{16} << 20);
}

} // namespace yammo

// libsndfile decodes MPEG audio with libmpg123, whose handles print notes of their own on standard error
// ("Illegal Audio-MPEG-Header", "Xing stream size off by more than 1%") unless made quiet, and libsndfile
// never makes them so. Every handle the process makes comes through here and is made quiet: what matters
// of those notes reaches the user in yammo's own words. The flag is the handle's own, so no other
// thread's writing to standard error is touched, as silencing the stream around each call would.
extern "C" mpg123_handle* mpg123_new(const char* decoder, int* error) {
    using make_fn = mpg123_handle* (*)(const char*, int*);
    using param_fn = int (*)(mpg123_handle*, int, long, double);
    static const auto make = reinterpret_cast<make_fn>(::dlsym(RTLD_NEXT, "mpg123_new"));
    static const auto param = reinterpret_cast<param_fn>(::dlsym(RTLD_NEXT, "mpg123_param2"));
    if (make == nullptr) {
        if (error != nullptr) {
            *error = MPG123_ERR;
        }
        return nullptr;
    }
    mpg123_handle* handle = make(decoder, error);
    if (handle != nullptr && param != nullptr) {
        param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    }
    return handle;
}
