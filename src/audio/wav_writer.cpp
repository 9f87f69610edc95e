/*
 * Builds the 44-byte WAV header and the sample bytes that follow it, and writes both to a file
 * whose length is promised at the start. The constructor sends the header for the promised pairs,
 * take() appends blocks and counts them, and finish() hands the file over only if the count
 * agrees. The header and byte conversion also serve writers that do not know their length.
 */
#include "audio/wav_writer.h"

#include <bit>
#include <cstring>

#include "audio/little_endian.h"
#include "audio/sample_rate.h"
#include "error.h"

namespace yammo {

std::string too_much_for_a_wav(std::int64_t pairs) {
    // Whole seconds, rounded down: wav_max_pairs is 1073741814, which gives 24347 s.
    return "too much audio for one WAV file: " + std::to_string(pairs / SAMPLE_RATE) + " s, and one holds " +
           std::to_string(wav_max_pairs / SAMPLE_RATE) + " s";
}

std::array<std::uint8_t, wav_header_size> wav_header(const wav_header_fields& f) {
    std::array<std::uint8_t, wav_header_size> h{};
    std::memcpy(&h[0], "RIFF", 4);
    put_u32(&h[4], f.chunk_size);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    put_u32(&h[16], f.fmt_size);
    put_u16(&h[20], f.audio_format);
    put_u16(&h[22], f.channels);
    put_u32(&h[24], f.sample_rate);
    put_u32(&h[28], f.byte_rate);
    put_u16(&h[32], f.block_align);
    put_u16(&h[34], f.bits_per_sample);
    std::memcpy(&h[36], "data", 4);
    put_u32(&h[40], f.data_size);
    return h;
}

std::array<std::uint8_t, wav_header_size> canonical_wav_header(std::int64_t pairs) {
    return wav_header(canonical_wav_fields(pairs));
}

wav_header_fields canonical_wav_fields(std::int64_t pairs) {
    // Above wav_max_pairs the 32-bit sizes would wrap, so the caller must keep within it. The
    // chunk size leaves out the header's first 8 bytes: 44100 pairs make 176400 bytes of data and
    // a chunk size of 176436.
    const auto data_size = static_cast<std::uint32_t>(4 * pairs);
    return {.chunk_size = data_size + 36,
            .sample_rate = SAMPLE_RATE,
            .byte_rate = SAMPLE_RATE * 4,
            .block_align = 4,
            .data_size = data_size};
}

const std::uint8_t* wav_data::bytes_of(const pair_sink::value* left, const pair_sink::value* right,
                                       std::size_t n) {
    samples.resize(2 * n);
    interleave_samples(left, right, n, samples.data());
    if constexpr (std::endian::native == std::endian::little) {
        // The samples already lie in memory in the file's byte order, so they are lent without a
        // copy.
        return reinterpret_cast<const std::uint8_t*>(samples.data());
    }
    bytes.resize(4 * n);
    std::uint8_t* to = bytes.data();
    for (const sample::value v : samples) {
        put_u16(to, static_cast<std::uint16_t>(v));
        to += 2;
    }
    return bytes.data();
}

wav_writer::wav_writer(const std::string& path, std::int64_t pairs, std::function<void(double)> progress,
                       existing how)
    : path(path), file(std::make_unique<safe_file>(path, how)), promised(pairs),
      progress(std::move(progress)) {
    if (pairs < 0 || pairs > wav_max_pairs) {
        throw yammo_error(path, too_much_for_a_wav(pairs));
    }
    const auto header = canonical_wav_header(pairs);
    file->write(header.data(), header.size());
}

void wav_writer::take(const value* left, const value* right, std::size_t n) {
    file->write(data.bytes_of(left, right, n), 4 * n);
    written += static_cast<std::int64_t>(n);
    // An output of 0 pairs is allowed, and must not be divided by.
    if (progress && promised > 0) {
        progress(static_cast<double>(written) / static_cast<double>(promised));
    }
}

std::unique_ptr<safe_file> wav_writer::finish() {
    if (written != promised) {
        // The header promised another length: never leave a file that says what it is not.
        throw yammo_error(path, "the output came to " + std::to_string(written) + " pairs, not the " +
                                    std::to_string(promised) + " its header gives");
    }
    // This leaves `file` null, so neither take() nor finish() may be called afterwards.
    return std::move(file);
}

} // namespace yammo
