#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "audio/big_buffer.h"
#include "audio/input_source.h"
#include "audio/mapped_pairs.h"
#include "audio/other_formats.h"
#include "audio/sample.h"
#include "audio/sample_rate.h"
#include "audio/wav_format.h"
#include "audio/wav_writer.h"

namespace yammo {

// The reader of a recording, and the record of a WAV file. A RIFF WAVE file is read here, every size
// checked against the file and a cut-off data chunk read as far as it goes, with a warning; every other
// container goes through libsndfile; another rate is converted to 44100 as it is decoded. Standard
// input, a pipe or a device is read as it arrives, and stops at the longest recording. The program's
// reading path keeps no recording in memory of its own: a 16-bit stereo WAV file at 44100 is mapped as
// it lies, and anything else is decoded into a temporary file that is mapped (audio/mapped_pairs).
//
//     WavFileForIO in;
//     in.setPath(path);                  // "-" is standard input
//     in.read_pairs(pairs, progress);    // the program's one reading path
//     in.get_warnings();                 // what was repaired, one line each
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
    // How many threads may decode a file that seeks exactly, or convert its rate (0: one per core);
    // 1, the default, reads it on one, as a stream is read.
    void set_jobs(int jobs) { threads.jobs = jobs; }
    const std::string& getPath() const { return path_; }

    void read();
    // The same from a stream of `size` bytes; the path only names the file in messages.
    void read_from(std::istream& in, std::uint64_t size);
    // Reads the header and decodes the data as export_sample does, block by block, straight into
    // `destination`: the data bytes are never held whole beside the decoded pairs.
    void read_pairs(sample& destination, const std::function<void(double)>& progress = {});
    // The same from a file or a stream already open: a stream is decoded as it arrives where its
    // container allows that, and copied to an unnamed temporary file where it must seek.
    void read_pairs_from(input_source& source, sample& destination,
                         const std::function<void(double)>& progress = {});
    // With `size` unknown_size, `in` is a stream read forward once, as it arrives.
    void read_pairs_from(std::istream& in, std::uint64_t size, sample& destination,
                         const std::function<void(double)>& progress = {});
    // Writes beside the target and renames over it only once complete, so a failed write
    // never leaves a half-written file or destroys an earlier one.
    void save(const std::function<void(double)>& progress = {}) const;
    // Decodes the data as its header says, into 16-bit pairs at 44100 pairs per second.
    void export_sample(sample& destination) const;
    void import_sample(sample source);

    std::uint32_t get_chunk_size() const { return chunk_size; }
    std::int32_t get_subchunk1_size() const { return subchunk1_size; }
    std::int16_t get_audio_format() const { return audio_format; }
    std::int16_t get_num_channels() const { return num_channels; }
    std::int32_t get_sample_rate() const { return sample_rate; }
    std::int32_t get_byte_rate() const { return byte_rate; }
    std::int16_t get_block_align() const { return block_align; }
    std::int16_t get_bits_per_sample() const { return bits_per_sample; }
    std::uint32_t get_data_size() const { return data_size; }
    // What was repaired while reading, one line each.
    const std::vector<std::string>& get_warnings() const { return warnings; }

    static constexpr std::size_t header_size = wav_header_size;

  private:
    void read_header_from(std::istream& in, std::uint64_t size);
    // Maps the data of a 16-bit stereo WAV at 44100 pairs a second into `destination`; false, with
    // nothing read, for any other file or where it cannot be mapped.
    bool map_plain_wav(input_source& source, sample& destination,
                       const std::function<void(double)>& progress);
    // Decodes into `destination`, or, given `decoded`, through that file into a mapping of it.
    void decode_pairs(std::istream& in, std::uint64_t size, sample& destination,
                      const std::function<void(double)>& progress, pair_file* decoded);
    // Takes the fmt chunk's fields from its first bytes (up to 40 of the `claimed`), and checks what an
    // extensible one adds: its whole subformat GUID and its valid bits.
    void parse_format(const std::uint8_t* fmt, std::uint64_t claimed);
    // How the data is encoded, from the header's fields.
    wav_format format() const {
        return {encoding, static_cast<std::uint16_t>(num_channels), static_cast<std::uint32_t>(sample_rate),
                static_cast<std::uint16_t>(bits_per_sample)};
    }
    bool is_riff_wave(std::istream& in, std::uint64_t size) const;
    void read_at(std::istream& in, std::uint64_t offset, std::uint8_t* to, std::size_t n) const;
    // Reads up to `n` bytes into `to`, `got` of them; false when the input ended first.
    bool read_some_at(std::istream& in, std::uint64_t offset, std::uint8_t* to, std::size_t n,
                      std::size_t& got) const;
    std::string cut_off_warning(std::uint64_t claimed, std::uint64_t present) const;
    void to_output_rate(sample& pairs) const;

    std::string path_;
    std::uint32_t chunk_size = 0;
    std::int32_t subchunk1_size = 0;
    std::int16_t audio_format = 0;
    std::int16_t num_channels = 0;
    std::int32_t sample_rate = 0;
    std::int32_t byte_rate = 0;
    std::int16_t block_align = 0;
    std::int16_t bits_per_sample = 0;
    std::uint32_t data_size = 0;
    std::vector<std::uint8_t, big_buffer_allocator<std::uint8_t>> data;
    sample pending; // imported pairs, encoded into data bytes only as they are saved
    bool has_pending = false;
    std::uint64_t data_offset = 0;
    bool open_ended = false;             // a stream's data chunk of no stated size, read to the stream's end
    std::uint16_t encoding = format_pcm; // audio_format, or an extensible file's subformat in its place
    std::vector<std::string> warnings;
    decode_threads threads; // its descriptor only while a regular file is read
};

} // namespace yammo
