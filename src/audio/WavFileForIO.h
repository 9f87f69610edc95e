#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "audio/big_buffer.h"
#include "audio/mapped_pairs.h"
#include "audio/other_formats.h"
#include "audio/sample.h"
#include "audio/sample_rate.h"
#include "audio/wav_format.h"
#include "audio/wav_writer.h"

namespace yammo {

// The record of a RIFF WAVE file and its reader: every size checked against the file and a cut-off data
// chunk read as far as it goes, with a warning. audio/source chooses it for a recording that is a RIFF
// WAVE (and maps a plain one as it lies); every other container goes through libsndfile.
//
//     WavFileForIO wav;
//     wav.setPath(path);                                     // names the file in messages
//     wav.decode_data(in, size, pairs, progress, threads);   // the program's reading of a WAV
//     wav.get_warnings();                                    // what was repaired, one line each
//
// The whole record (read, export_sample, import_sample, save) keeps a WAV file's header fields and data
// bytes as they stand, for the tests and for the fuzzer's check that both ways of reading agree.
class WavFileForIO {
  public:
    WavFileForIO() = default;
    explicit WavFileForIO(const std::string& path); // reads the file at once
    WavFileForIO(const WavFileForIO&) = delete;
    WavFileForIO& operator=(const WavFileForIO&) = delete;

    void setPath(const std::string& path) { path_ = path; }
    const std::string& getPath() const { return path_; }

    void read();
    // The same from a stream of `size` bytes; the path only names the file in messages.
    void read_from(std::istream& in, std::uint64_t size);
    // Only the header, its fields checked: where the data lies and how it is encoded. With `size`
    // unknown_size, `in` is a stream read forward once, and nothing after the data can be reached.
    void read_header(std::istream& in, std::uint64_t size);
    // Reads the header and decodes the data as export_sample does, block by block, straight into
    // `destination`: the data bytes are never held whole beside the decoded pairs. With `threads`, another
    // rate is converted in ranges on that many threads, each read from the file by itself; with `decoded`,
    // the pairs go through that file as they are decoded, and `destination` is its mapping.
    void decode_data(std::istream& in, std::uint64_t size, sample& destination,
                     const std::function<void(double)>& progress = {}, const decode_threads& threads = {},
                     pair_file* decoded = nullptr);
    // Writes beside the target and renames over it only once complete, so a failed write
    // never leaves a half-written file or destroys an earlier one.
    void save(const std::function<void(double)>& progress = {}) const;
    // Decodes the data as its header says, into 16-bit pairs at 44100 pairs per second.
    void export_sample(sample& destination) const;
    void import_sample(sample source);

    // The header's fields as the file gave them.
    std::uint32_t get_chunk_size() const { return header.chunk_size; }
    std::int32_t get_subchunk1_size() const { return static_cast<std::int32_t>(header.fmt_size); }
    std::int16_t get_audio_format() const { return static_cast<std::int16_t>(header.audio_format); }
    std::int16_t get_num_channels() const { return static_cast<std::int16_t>(header.channels); }
    std::int32_t get_sample_rate() const { return static_cast<std::int32_t>(header.sample_rate); }
    std::int32_t get_byte_rate() const { return static_cast<std::int32_t>(header.byte_rate); }
    std::int16_t get_block_align() const { return static_cast<std::int16_t>(header.block_align); }
    std::int16_t get_bits_per_sample() const { return static_cast<std::int16_t>(header.bits_per_sample); }
    std::uint32_t get_data_size() const { return header.data_size; }
    std::uint64_t get_data_offset() const { return data_offset; }
    // How the data is encoded, from the header's fields.
    wav_format format() const {
        return {encoding, header.channels, header.sample_rate, header.bits_per_sample};
    }
    // What was repaired while reading, one line each.
    const std::vector<std::string>& get_warnings() const { return warnings; }

    static constexpr std::size_t header_size = wav_header_size;

  private:
    // The fmt chunk of `claimed` bytes at `body`, checked against the file's `size` (unknown_size: a
    // stream's, not known ahead).
    void read_format_chunk(std::istream& in, std::uint64_t body, std::uint64_t claimed, std::uint64_t size);
    // Takes the fmt chunk's fields from its first bytes (up to 40 of the `claimed`), and checks what an
    // extensible one adds: its whole subformat GUID and its valid bits.
    void parse_format(const std::uint8_t* fmt, std::uint64_t claimed);
    void read_at(std::istream& in, std::uint64_t offset, std::uint8_t* to, std::size_t n) const;
    // Reads up to `n` bytes into `to`, `got` of them; false when the input ended first.
    bool read_some_at(std::istream& in, std::uint64_t offset, std::uint8_t* to, std::size_t n,
                      std::size_t& got) const;
    std::string cut_off_warning(std::uint64_t claimed, std::uint64_t present) const;
    void to_output_rate(sample& pairs) const;

    std::string path_;
    wav_header_fields header{0, 0, 0, 0, 0, 0, 0, 0, 0}; // nothing read yet
    std::vector<std::uint8_t, big_buffer_allocator<std::uint8_t>> data;
    sample pending; // imported pairs, encoded into data bytes only as they are saved
    bool has_pending = false;
    std::uint64_t data_offset = 0;
    bool open_ended = false;             // a stream's data chunk of no stated size, read to the stream's end
    std::uint16_t encoding = format_pcm; // audio_format, or an extensible file's subformat in its place
    std::vector<std::string> warnings;
};

} // namespace yammo
