#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/output_file.h"
#include "platform/safe_file.h"

namespace yammo {

// The most pairs a canonical 16-bit stereo WAV file holds: its sizes are 32-bit.
constexpr std::int64_t wav_max_pairs = (std::int64_t{UINT32_MAX} - 36) / 4;

// Why `pairs` pairs do not go into one WAV file, for a message: how long they last and how long fits.
std::string too_much_for_a_wav(std::int64_t pairs);

// The fields of a WAV file's 44-byte header: RIFF, a fmt chunk of the PCM fields, and the data chunk's
// size. A record read from a file keeps them as the file gave them, the fmt chunk's size too.
struct wav_header_fields {
    std::uint32_t chunk_size = 0;
    std::uint32_t fmt_size = 16;
    std::uint16_t audio_format = 1; // PCM
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 0;
    std::uint32_t byte_rate = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits_per_sample = 16;
    std::uint32_t data_size = 0;
};

constexpr std::size_t wav_header_size = 44;

std::array<std::uint8_t, wav_header_size> wav_header(const wav_header_fields& fields);

// The header of a 16-bit stereo 44.1 kHz WAV file with `pairs` pairs of data, and its fields.
std::array<std::uint8_t, wav_header_size> canonical_wav_header(std::int64_t pairs);
wav_header_fields canonical_wav_fields(std::int64_t pairs);

// The data bytes of a 16-bit stereo WAV, made from pairs block by block in a buffer it keeps.
class wav_data {
  public:
    // The 4 n bytes of `n` pairs, there until the next call.
    const std::uint8_t* bytes_of(const pair_sink::value* left, const pair_sink::value* right, std::size_t n);

  private:
    std::vector<sample::value> samples;
    std::vector<std::uint8_t> bytes; // where the host's byte order is not the file's
};

// Writes a canonical WAV file as its pairs are made, with no buffer for the whole: the header goes
// first, since the length is known in advance, so a pipe or standard output takes it as well. The
// file is a safe_file: it replaces what stood at the path only once commit() has found every pair.
//
//     wav_writer out(path, pairs);
//     out.take(left, right, n);   // as the pairs are made
//     out.commit();
class wav_writer : public output_file {
  public:
    wav_writer(const std::string& path, std::int64_t pairs, std::function<void(double)> progress = {},
               existing how = existing::replaced);
    void take(const value* left, const value* right, std::size_t n) override;
    std::unique_ptr<safe_file> finish() override;

  private:
    std::string path;
    std::unique_ptr<safe_file> file;
    std::int64_t promised;
    std::int64_t written = 0;
    wav_data data;
    std::function<void(double)> progress;
};

} // namespace yammo
