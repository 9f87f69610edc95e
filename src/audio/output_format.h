#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sndfile.h>

#include "audio/pair_sink.h"

namespace yammo {

// The kinds of file the output can be: the canonical 16-bit stereo 44.1 kHz WAV, or, through
// libsndfile, FLAC (16-bit), Ogg Vorbis or MP3.
enum class output_format { wav, flac, ogg, mp3 };

// "wav", "flac", "ogg" or "mp3"; nothing for any other name.
std::optional<output_format> format_named(const std::string& name);

// The name format_named takes, which is also the format's file extension.
std::string format_name(output_format format);

// The format asked for, or else the one the path's extension names, or else WAV.
output_format format_for(const std::string& path, std::optional<output_format> asked);

// Encodes pairs as they are made into the bytes of a FLAC, Ogg Vorbis or MP3 file at 44.1 kHz, in
// memory, so that the file can then be written safely, to a pipe too. `name` names the output in
// messages.
//
//     compressed_encoder encoder(output_format::flac, path);
//     encoder.take(left, right, n);             // as the pairs are made
//     write_file_safely(path, encoder.finish());
class compressed_encoder : public pair_sink {
  public:
    compressed_encoder(output_format format, const std::string& name);
    ~compressed_encoder() override;
    compressed_encoder(const compressed_encoder&) = delete;
    compressed_encoder& operator=(const compressed_encoder&) = delete;

    void take(const sample::value* left, const sample::value* right, std::size_t n) override;
    std::string finish();

  private:
    output_format format;
    std::string name;
    std::unique_ptr<struct memory_file> memory;
    SNDFILE* file = nullptr;
    std::vector<short> shorts;
    std::vector<float> floats;
};

} // namespace yammo
