#include "audio/source.h"

#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

#include "audio/WavFileForIO.h"
#include "audio/longest_recording.h"
#include "audio/mapped_pairs.h"
#include "audio/mapped_wav.h"
#include "audio/other_formats.h"
#include "audio/sndfile_frames.h"
#include "audio/stream_frames.h"
#include "audio/wav_frames.h"

namespace yammo {

namespace {

// Enough of a recording's start to tell its container.
constexpr std::size_t sniffed_bytes = 12;

std::string first_bytes_of(std::istream& in, std::size_t n) {
    in.clear();
    in.seekg(0);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    in.clear();
    return bytes;
}

// The descriptor of a regular file, which the ranges' readers may read at once; -1 for anything else.
int regular_file(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fd : -1;
}

// How a recording is read: the one choice the whole read and open_reader both make, by where its bytes
// come from and what its first bytes are.
enum class reader_kind {
    wav_file,   // a RIFF WAVE in a regular file: mapped where its bytes are the pairs, else the RIFF reader
    other_file, // any other container in a regular file: libsndfile
    stream,     // a RIFF WAVE or a FLAC decoded as it arrives, or any stream that ended within its head
    copied_stream, // any other container on a stream, which must seek: read from a copy
};

reader_kind reader_for(input_source& source) {
    if (source.is_file()) {
        return container_of(first_bytes_of(source.stream(), sniffed_bytes)) == container::riff_wave
                   ? reader_kind::wav_file
                   : reader_kind::other_file;
    }
    if (source.seekable() || container_of(source.first_bytes(input_source::kept_head)) != container::other) {
        return reader_kind::stream;
    }
    return reader_kind::copied_stream;
}

// A stream's bytes in an unnamed file, never held whole in memory; refused as the whole read refuses
// what is no recording.
input_source copy_of(input_source& stream, const std::string& name) {
    const other_format seen = recognise_other_format(stream.first_bytes(input_source::kept_head), name);
    return copy_to_temporary(stream, name, largest_file_of(seen), too_long_reason(longest_recording_pairs));
}

// Maps the data of a 16-bit stereo WAV at 44100 pairs a second into `destination`; false, with nothing
// read, for any other file or where it cannot be mapped.
bool map_whole_wav(input_source& source, const std::string& name, sample& destination,
                   const read_settings& how, source_info& info) {
    const std::uint64_t size = *source.size();
    WavFileForIO wav;
    wav.setPath(name);
    wav.read_header(source.stream(), size);
    std::optional<sample> mapped = map_plain_wav(wav, source.descriptor(), name, how.keep_rate);
    if (!mapped) {
        return false;
    }
    destination = std::move(*mapped);
    if (how.progress) {
        how.progress(1.0);
    }
    info = {wav.get_sample_rate(), wav.get_num_channels(), wav.get_warnings()};
    return true;
}

// Hands `size` bytes of `in` to the reader its first bytes choose; `fd` is a regular file's that
// several readers may read at once, or -1.
source_info decode(std::istream& in, std::uint64_t size, const std::string& name, sample& destination,
                   const read_settings& how, int fd, pair_file* decoded) {
    const decode_threads threads{fd, how.jobs, how.keep_rate};
    const std::size_t sniffed = size < sniffed_bytes ? static_cast<std::size_t>(size) : sniffed_bytes;
    if (container_of(first_bytes_of(in, sniffed)) != container::riff_wave) {
        other_format f = read_other_format(in, size, name, destination, how.progress, threads, decoded);
        return {f.sample_rate, f.channels, std::move(f.warnings)};
    }
    WavFileForIO wav;
    wav.setPath(name);
    wav.decode_data(in, size, destination, how.progress, threads, decoded);
    return {wav.get_sample_rate(), wav.get_num_channels(), wav.get_warnings()};
}

// The pairs' rate once read: the file's own where it is kept, else 44100.
int pair_rate_of(const source_info& info, const read_settings& how) {
    return how.keep_rate && info.sample_rate > 0 ? info.sample_rate : SAMPLE_RATE;
}

source_info read_pairs_as_they_come(input_source& source, const std::string& name, sample& destination,
                                    const read_settings& how) {
    // What is not a mapped WAV is decoded into a file of pairs, which is then mapped the same way.
    pair_file decoded(name);
    source_info info;
    const auto decode_through_file = [&](std::istream& in, std::uint64_t size, int fd) {
        info = decode(in, size, name, destination, how, fd, &decoded);
        if (!decoded.warning().empty()) {
            info.warnings.push_back(decoded.warning());
        }
    };
    switch (reader_for(source)) {
    case reader_kind::wav_file:
        if (map_whole_wav(source, name, destination, how, info)) {
            return info;
        }
        [[fallthrough]];
    case reader_kind::other_file:
        decode_through_file(source.stream(), *source.size(), source.descriptor());
        return info;
    case reader_kind::stream:
        decode_through_file(source.stream(), source.size().value_or(unknown_size), -1);
        return info;
    case reader_kind::copied_stream: {
        input_source copy = copy_of(source, name);
        decode_through_file(copy.stream(), *copy.size(), regular_file(copy.descriptor()));
        return info;
    }
    }
    return info;
}

} // namespace

container container_of(std::string_view first_bytes) {
    // Too short to tell: the start of a RIFF file is a WAV cut short, anything else no recording at all.
    if (first_bytes.size() < sniffed_bytes) {
        return std::string_view("RIFF").starts_with(first_bytes.substr(0, 4)) ? container::riff_wave
                                                                              : container::other;
    }
    if (first_bytes.starts_with("RIFF") && first_bytes.substr(8, 4) == "WAVE") {
        return container::riff_wave;
    }
    return first_bytes.starts_with("fLaC") ? container::flac : container::other;
}

source_info read_recording_pairs(const std::string& path, sample& destination, const read_settings& how) {
    input_source source = open_input(path);
    return read_recording_pairs(source, path, destination, how);
}

source_info read_recording_pairs(input_source& source, const std::string& name, sample& destination,
                                 const read_settings& how) {
    source_info info = read_pairs_as_they_come(source, name, destination, how);
    destination.set_rate(pair_rate_of(info, how));
    return info;
}

source_info read_recording_pairs(std::istream& in, std::uint64_t size, const std::string& name,
                                 sample& destination, const read_settings& how) {
    source_info info = decode(in, size, name, destination, how, -1, nullptr);
    destination.set_rate(pair_rate_of(info, how));
    return info;
}

std::unique_ptr<frame_reader> open_reader(const std::string& name) {
    return open_reader(open_input(name), name);
}

std::unique_ptr<frame_reader> open_reader(input_source opened, const std::string& name) {
    const reader_kind kind = reader_for(opened);
    if (kind == reader_kind::stream) {
        return open_stream_frames(std::move(opened), name);
    }
    const auto source = std::make_shared<input_source>(
        kind == reader_kind::copied_stream ? copy_of(opened, name) : std::move(opened));
    const std::uint64_t size = *source->size();
    const int fd = source->descriptor();
    if (kind != reader_kind::wav_file) {
        // What is no recording, or at a rate that cannot be converted, is refused in the whole read's words.
        recognise_other_format(source->first_bytes(input_source::kept_head), name);
        return open_sndfile_frames(fd, size, name, nullptr, source);
    }
    WavFileForIO wav;
    wav.setPath(name);
    wav.read_header(source->stream(), size);
    if (std::optional<sample> mapped = map_plain_wav(wav, fd, name)) {
        return mapped_wav_frames(std::move(*mapped));
    }
    return open_wav_frames(fd, wav.format(), wav.get_data_offset(), wav.get_data_size(), name, source);
}

} // namespace yammo
