#include "audio/other_formats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sndfile.h>

#include "audio/longest_recording.h"
#include "audio/resample.h"
#include "audio/sample_rate.h"
#include "error.h"

namespace yammo {

namespace {

struct stream_source {
    std::istream& in;
    std::uint64_t size;
};

sf_count_t source_length(void* data) {
    return static_cast<sf_count_t>(static_cast<stream_source*>(data)->size);
}

sf_count_t source_seek(sf_count_t offset, int whence, void* data) {
    auto& s = *static_cast<stream_source*>(data);
    s.in.clear();
    const auto dir = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
    s.in.seekg(offset, dir);
    return static_cast<sf_count_t>(s.in.tellg());
}

sf_count_t source_read(void* to, sf_count_t count, void* data) {
    auto& s = *static_cast<stream_source*>(data);
    s.in.read(static_cast<char*>(to), count);
    return s.in.gcount();
}

sf_count_t source_write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t source_tell(void* data) {
    auto& s = *static_cast<stream_source*>(data);
    s.in.clear();
    return static_cast<sf_count_t>(s.in.tellg());
}

// What a file that nothing here reads seems to be, from its first bytes.
std::string looks_like(std::istream& in) {
    std::array<char, 12> head{};
    in.clear();
    in.seekg(0);
    in.read(head.data(), head.size());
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

} // namespace

other_format read_other_format(std::istream& in, std::uint64_t size, const std::string& name,
                               sample& destination, const std::function<void(double)>& progress) {
    stream_source source{in, size};
    SF_VIRTUAL_IO io{source_length, source_seek, source_read, source_write, source_tell};
    SF_INFO info{};
    in.clear();
    in.seekg(0);
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> opened(sf_open_virtual(&io, SFM_READ, &info, &source),
                                                             sf_close);
    SNDFILE* file = opened.get();
    if (file == nullptr || info.channels < 1) {
        const std::string seems = looks_like(in);
        throw yammo_error(name, "not a recording yammo can read" +
                                    (seems.empty()
                                         ? std::string(" (WAV, FLAC, Ogg, MP3, AIFF, CAF, W64 and RF64 are)")
                                         : ": it looks like " + seems) +
                                    "; convert it to WAV or FLAC first, for example with ffmpeg -i or sox");
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE); // floats beyond full scale are clipped, not wrapped
    destination.clear();
    const double rate_ratio = double{SAMPLE_RATE} / std::max(1, info.samplerate);
    const double claimed = static_cast<double>(info.frames) * rate_ratio;
    if (info.frames != SF_COUNT_MAX && claimed > longest_recording_pairs) {
        throw yammo_error(name, too_long_reason(claimed));
    }
    // The header's length is only a claim: room is made ahead for no more than the file could
    // plausibly hold, and the buffer grows beyond that if the audio really is longer.
    const double plausible = (static_cast<double>(size) * 64 + 65536) * rate_ratio;
    if (info.frames > 0) {
        destination.reserve(static_cast<std::size_t>(std::min(claimed, plausible)) + 1024);
    }
    const auto channels = static_cast<std::size_t>(info.channels);
    // Another rate is converted block by block, so no second whole recording is held.
    decoding_target into(info.samplerate, info.channels, name, destination);
    // Blocks small enough that what they become stays small too.
    const auto block =
        std::max<sf_count_t>(64, static_cast<sf_count_t>(std::min(
                                     (1 << 16) / into.growth(), (1 << 20) / static_cast<double>(channels))));
    std::vector<short> values(static_cast<std::size_t>(block) * channels);
    sf_count_t read = 0;
    for (sf_count_t n; (n = sf_readf_short(file, values.data(), block)) > 0;) {
        // Checked before the block is added, while the count still fits its 32 bits.
        const double after = destination.getLength() + static_cast<double>(n) * into.growth() + 2048;
        if (after > longest_recording_pairs) {
            throw yammo_error(name, too_long_reason(after));
        }
        const auto [left, right] = into.next().grow(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            left[i] = values[i * channels];
            right[i] = values[i * channels + (channels > 1 ? 1 : 0)];
        }
        into.take();
        read += n;
        if (progress && info.frames > 0) {
            progress(static_cast<double>(read) / static_cast<double>(info.frames));
        }
    }
    into.finish();
    const int error = sf_error(file);
    const std::string reason = error != SF_ERR_NO_ERROR ? sf_strerror(file) : "";
    if (!reason.empty()) {
        throw yammo_error(name, "cannot read: " + reason);
    }
    return {info.samplerate, info.channels};
}

} // namespace yammo
