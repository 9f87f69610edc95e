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

// Maps the data of a 16-bit stereo WAV at 44100 pairs a second into `destination`; false, with nothing
// read, for any other file or where it cannot be mapped.
bool map_whole_wav(input_source& source, const std::string& name, sample& destination,
                   const read_settings& how, source_info& info) {
    const std::uint64_t size = *source.size();
    if (container_of(first_bytes_of(source.stream(), sniffed_bytes)) != container::riff_wave) {
        return false;
    }
    WavFileForIO wav;
    wav.setPath(name);
    wav.read_header(source.stream(), size);
    std::optional<sample> mapped = map_plain_wav(wav, source.descriptor(), name);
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
    const decode_threads threads{fd, how.jobs};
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
    // What is not a mapped WAV is decoded into a file of pairs, which is then mapped the same way.
    pair_file decoded(name);
    source_info info;
    const auto decode_through_file = [&](std::istream& in, std::uint64_t size, int fd) {
        info = decode(in, size, name, destination, how, fd, &decoded);
        if (!decoded.warning().empty()) {
            info.warnings.push_back(decoded.warning());
        }
    };
    if (source.seekable()) {
        if (source.is_file() && map_whole_wav(source, name, destination, how, info)) {
            return info;
        }
        decode_through_file(source.stream(), *source.size(), regular_file(source.descriptor()));
        return info;
    }
    // A stream (standard input, a pipe, a device) is decoded as it arrives where its container
    // allows that, and is otherwise copied to a file that can seek: never held whole in memory.
    const std::string head = source.first_bytes(input_source::kept_head);
    if (container_of(head) != container::other) {
        decode_through_file(source.stream(), unknown_size, -1);
        return info;
    }
    const other_format seen = recognise_other_format(head, name);
    input_source copy =
        copy_to_temporary(source, name, largest_file_of(seen), too_long_reason(longest_recording_pairs));
    decode_through_file(copy.stream(), *copy.size(), regular_file(copy.descriptor()));
    return info;
}

source_info read_recording_pairs(std::istream& in, std::uint64_t size, const std::string& name,
                                 sample& destination, const read_settings& how) {
    return decode(in, size, name, destination, how, -1, nullptr);
}

std::unique_ptr<frame_reader> open_reader(const std::string& name) {
    return open_reader(open_input(name), name);
}

std::unique_ptr<frame_reader> open_reader(input_source opened, const std::string& name) {
    std::shared_ptr<input_source> source;
    if (opened.is_file()) {
        source = std::make_shared<input_source>(std::move(opened));
    } else {
        // A stream in a container that must seek is read from a copy, as the whole read reads it.
        const std::string head = opened.first_bytes(input_source::kept_head);
        if (container_of(head) != container::other) {
            return open_stream_frames(std::move(opened), name);
        }
        const other_format seen = recognise_other_format(head, name);
        source = std::make_shared<input_source>(
            copy_to_temporary(opened, name, largest_file_of(seen), too_long_reason(longest_recording_pairs)));
    }
    const std::uint64_t size = *source->size();
    const int fd = source->descriptor();
    if (container_of(first_bytes_of(source->stream(), sniffed_bytes)) != container::riff_wave) {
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
