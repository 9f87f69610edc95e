#include "audio/WavFileForIO.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "audio/decode_into_sample.h"
#include "audio/input_source.h"
#include "audio/little_endian.h"
#include "audio/longest_recording.h"
#include "audio/mapped_pairs.h"
#include "audio/other_formats.h"
#include "audio/resample.h"
#include "audio/wav_frames.h"
#include "audio/wav_writer.h"
#include "error.h"
#include "platform/safe_file.h"

namespace yammo {

namespace {

std::string errno_text() {
    return std::strerror(errno);
}

std::ifstream open_for_reading(const std::string& path, std::uint64_t& size) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        throw yammo_error(path, "is a folder, not a WAV file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw yammo_error(path, "cannot open: " + errno_text());
    }
    size = std::filesystem::file_size(path, ec);
    if (ec) {
        throw yammo_error(path, "cannot read: " + ec.message());
    }
    return in;
}

} // namespace

WavFileForIO::WavFileForIO(const std::string& path) : path_(path) {
    read();
}

void WavFileForIO::read() {
    std::uint64_t size = 0;
    std::ifstream in = open_for_reading(path_, size);
    read_from(in, size);
}

void WavFileForIO::read_at(std::istream& in, std::uint64_t offset, std::uint8_t* to, std::size_t n) const {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n));
    if (static_cast<std::size_t>(in.gcount()) != n) {
        throw yammo_error(path_,
                          "cannot read: " + (in.bad() ? errno_text() : std::string("the file ended early")));
    }
}

void WavFileForIO::read_from(std::istream& in, std::uint64_t size) {
    read_header(in, size);
    data.assign(header.data_size, 0);
    read_at(in, data_offset, data.data(), header.data_size);
}

bool WavFileForIO::read_some_at(std::istream& in, std::uint64_t offset, std::uint8_t* to, std::size_t n,
                                std::size_t& got) const {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n));
    got = static_cast<std::size_t>(in.gcount());
    return got == n;
}

void WavFileForIO::decode_data(std::istream& in, std::uint64_t size, sample& destination,
                               const std::function<void(double)>& progress, const decode_threads& threads,
                               pair_file* decoded) {
    read_header(in, size);
    data.clear();
    data.shrink_to_fit();
    destination.clear();
    const bool to_the_end = open_ended; // a stream whose writer could not tell the data's size
    // Another rate is converted (or, kept, decoded) in ranges on every core, each range read from the file
    // by itself; with --jobs 1 in the same ranges, so that every --jobs gives the same pairs.
    if (threads.fd >= 0 && !to_the_end && size != unknown_size && format().sample_rate != SAMPLE_RATE) {
        const ranged_recording ranges{
            [&] { return open_wav_frames(threads.fd, format(), data_offset, header.data_size, path_); },
            static_cast<std::int64_t>(header.data_size / frame_bytes(format())),
            static_cast<int>(format().sample_rate),
            format().channels == 1,
            0,
            0,
            threads.keep_rate};
        if (decode_into(destination, ranges, threads.jobs, progress, decoded)) {
            return;
        }
        destination.clear();
    }
    const std::size_t frame = frame_bytes(format());
    const double ratio = threads.keep_rate ? 1.0 : double{SAMPLE_RATE} / std::max(1U, format().sample_rate);
    // Another rate is converted block by block as it is decoded, so no second whole recording is held.
    decoding_target into(static_cast<int>(format().sample_rate), format().channels, path_, destination,
                         decoded, threads.keep_rate);
    if (!to_the_end) {
        into.reserve(static_cast<std::size_t>(std::min(static_cast<double>(header.data_size / frame) * ratio,
                                                       longest_recording_pairs)) +
                     1024);
    }
    // Whole frames at a time, so that no frame is split between two blocks.
    const std::uint64_t frames = to_the_end ? std::uint64_t{1} << 40 : header.data_size / frame;
    const std::size_t frames_per_block = static_cast<std::size_t>(std::clamp<std::uint64_t>(
        frames + 1, 1,
        std::max<std::size_t>(
            1, static_cast<std::size_t>(static_cast<double>((1 << 20) / frame) / into.growth()))));
    std::vector<std::uint8_t> block(frames_per_block * frame);
    std::uint64_t done = 0;
    for (bool more = true; more && (to_the_end || done < header.data_size);) {
        const auto want = static_cast<std::size_t>(
            to_the_end ? block.size() : std::min<std::uint64_t>(block.size(), header.data_size - done));
        std::size_t n = want;
        if (size == unknown_size) {
            // A stream ends where it ends: what came is decoded, and the claim checked after.
            more = read_some_at(in, data_offset + done, block.data(), want, n);
        } else {
            read_at(in, data_offset + done, block.data(), want);
        }
        // A file's length was checked in its header; a stream's is checked as it comes, before the
        // block is added, while the count still fits its 32 bits.
        const double after =
            static_cast<double>(into.length()) + static_cast<double>(n / frame) * into.growth() + 2048;
        if (size == unknown_size && after > longest_recording_pairs) {
            throw yammo_error(path_, too_long_reason(after));
        }
        decode_frames(format(), std::span(block.data(), n), into.next());
        into.take();
        done += n;
        if (progress && !to_the_end) {
            progress(static_cast<double>(done) / static_cast<double>(header.data_size));
        }
    }
    into.finish();
    if (!to_the_end && done < header.data_size) {
        warnings.push_back(cut_off_warning(header.data_size, done));
    }
}

std::string WavFileForIO::cut_off_warning(std::uint64_t claimed, std::uint64_t present) const {
    return quoted_name(path_) + ": data chunk claims " + std::to_string(claimed) +
           " bytes but the file holds " + std::to_string(present) + "; reading what is there";
}

void WavFileForIO::to_output_rate(sample& pairs) const {
    if (format().sample_rate != SAMPLE_RATE) {
        pairs = resample(pairs, format().sample_rate, SAMPLE_RATE, path_);
    }
}

void WavFileForIO::parse_format(const std::uint8_t* fmt, std::uint64_t claimed) {
    const auto u16 = [](const std::uint8_t* p) { return static_cast<std::uint16_t>(get_i16(p)); };
    header.fmt_size = static_cast<std::uint32_t>(claimed);
    header.audio_format = u16(&fmt[0]);
    header.channels = u16(&fmt[2]);
    header.sample_rate = get_u32(&fmt[4]);
    header.byte_rate = get_u32(&fmt[8]);
    header.block_align = u16(&fmt[12]);
    header.bits_per_sample = u16(&fmt[14]);
    encoding = header.audio_format;
    if (encoding == format_extensible) {
        if (claimed < 40) {
            throw yammo_error(path_, "extensible fmt chunk too short (" + std::to_string(claimed) +
                                         " bytes, at least 40)");
        }
        encoding = static_cast<std::uint16_t>(get_i16(&fmt[24]));
        // The subformat is a GUID whose first two bytes are the tag; the rest must be the
        // standard tail, or the tag means something else.
        static constexpr std::uint8_t standard_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        if (std::memcmp(&fmt[26], standard_tail, sizeof standard_tail) != 0) {
            char guid[64];
            std::snprintf(guid, sizeof guid,
                          "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", fmt[27],
                          fmt[26], fmt[25], fmt[24], fmt[29], fmt[28], fmt[31], fmt[30], fmt[32], fmt[33],
                          fmt[34], fmt[35], fmt[36], fmt[37], fmt[38], fmt[39]);
            throw yammo_error(path_, std::string("unsupported encoding: extensible subformat ") + guid +
                                         " is not a standard one");
        }
        const auto valid_bits = static_cast<std::uint16_t>(get_i16(&fmt[18]));
        if (valid_bits > header.bits_per_sample) {
            throw yammo_error(path_, std::to_string(valid_bits) + " valid bits in a " +
                                         std::to_string(get_bits_per_sample()) + "-bit container");
        }
    }
}

void WavFileForIO::read_format_chunk(std::istream& in, std::uint64_t body, std::uint64_t claimed,
                                     std::uint64_t size) {
    if (claimed < 16) {
        throw yammo_error(path_, "fmt chunk too short (" + std::to_string(claimed) + " bytes, at least 16)");
    }
    if (size != unknown_size && body + claimed > size) {
        throw yammo_error(path_, "fmt chunk runs past the end of the file");
    }
    std::array<std::uint8_t, 40> fmt{};
    read_at(in, body, fmt.data(), static_cast<std::size_t>(std::min<std::uint64_t>(claimed, fmt.size())));
    parse_format(fmt.data(), claimed);
}

void WavFileForIO::read_header(std::istream& in, std::uint64_t size) {
    warnings.clear();
    has_pending = false; // a new record: nothing imported stands in for its data any more
    pending = sample();
    if (size == 0) {
        throw yammo_error(path_, "is empty");
    }
    std::array<std::uint8_t, 12> riff{};
    if (size < riff.size()) {
        throw yammo_error(path_, "too short for a WAV file (" + std::to_string(size) + " bytes)");
    }
    read_at(in, 0, riff.data(), riff.size());
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        throw yammo_error(path_, "not a WAV file (no RIFF/WAVE header)");
    }
    header.chunk_size = get_u32(&riff[4]);

    bool have_format = false;
    bool have_data = false;
    const bool streaming = size == unknown_size; // read forward once, its end not known ahead
    open_ended = false;
    data_offset = 0;
    std::uint64_t pos = riff.size();
    // Every size is checked against the file before it is trusted; odd sizes are padded to even.
    while (pos + 8 <= size && !(have_format && have_data)) {
        std::array<std::uint8_t, 8> head{};
        std::size_t got = 0;
        if (!read_some_at(in, pos, head.data(), head.size(), got)) {
            break; // a stream that ended
        }
        const std::uint64_t body = pos + 8;
        const std::uint64_t claimed = get_u32(&head[4]);
        if (std::memcmp(head.data(), "fmt ", 4) == 0 && !have_format) {
            read_format_chunk(in, body, claimed, streaming ? unknown_size : size);
            have_format = true;
        } else if (std::memcmp(head.data(), "data", 4) == 0 && !have_data && streaming) {
            // Nothing after the data can be reached on a stream. A writer that cannot seek back
            // leaves the size 0 or 0xFFFFFFFF: the data then runs to the end of the stream.
            data_offset = body;
            open_ended = claimed == 0 || claimed == 0xFFFFFFFF;
            header.data_size = open_ended ? 0 : static_cast<std::uint32_t>(claimed);
            have_data = true;
            break;
        } else if (std::memcmp(head.data(), "data", 4) == 0 && !have_data) {
            const std::uint64_t present = size - body;
            data_offset = body;
            header.data_size = static_cast<std::uint32_t>(std::min(claimed, present));
            have_data = true;
            if (claimed > present) {
                warnings.push_back(cut_off_warning(claimed, present));
                break;
            }
        }
        pos = body + claimed + (claimed & 1);
    }
    if (!have_format && have_data && streaming) {
        throw yammo_error(path_, "no 'fmt ' chunk before the data, and a stream cannot go back to it; give "
                                 "the file by its name");
    }
    if (!have_format) {
        throw yammo_error(path_, "no 'fmt ' chunk");
    }
    if (!have_data) {
        throw yammo_error(path_, "no 'data' chunk");
    }
    if (const std::string reason = unsupported_reason(format()); !reason.empty()) {
        throw yammo_error(path_, reason);
    }
    const double pairs = static_cast<double>(header.data_size / frame_bytes(format())) * double{SAMPLE_RATE} /
                         format().sample_rate;
    if (!streaming && pairs > longest_recording_pairs) {
        throw yammo_error(path_, too_long_reason(pairs));
    }
}

void WavFileForIO::export_sample(sample& destination) const {
    destination.clear();
    if (has_pending) {
        // The pairs are 16-bit, as the data bytes they stand for: decoding those would give them back.
        destination.append_from(pending, 0, pending.getLength());
        return;
    }
    decode_frames(format(), data, destination);
    to_output_rate(destination);
}

void WavFileForIO::import_sample(sample source) {
    const auto n = static_cast<std::uint64_t>(source.getLength());
    if (static_cast<std::int64_t>(n) > wav_max_pairs) {
        throw yammo_error(path_, too_much_for_a_wav(static_cast<std::int64_t>(n)));
    }
    header = canonical_wav_fields(static_cast<std::int64_t>(n));
    encoding = format_pcm;
    // The data bytes are encoded as they are written, so an hour of output is never held twice.
    data.clear();
    data.shrink_to_fit();
    pending = std::move(source);
    has_pending = true;
}

void WavFileForIO::save(const std::function<void(double)>& progress) const {
    if (has_pending) {
        // Imported pairs make a canonical file, written as the program's own output is.
        wav_writer writer(path_, pending.getLength(), progress);
        hand_on(pending.pair_values(), static_cast<std::size_t>(pending.getLength()), writer);
        writer.commit();
        return;
    }
    const auto bytes = wav_header(header);
    safe_file file(path_);
    file.write(bytes.data(), bytes.size());
    file.write(data.data(), header.data_size);
    file.commit();
}

} // namespace yammo
