#pragma once

#include <optional>
#include <string>

#include "audio/sample.h"

// The kinds of file the output can be: the canonical 16-bit stereo 44.1 kHz WAV, or, through
// libsndfile, FLAC (16-bit), Ogg Vorbis or MP3.
enum class output_format { wav, flac, ogg, mp3 };

// "wav", "flac", "ogg" or "mp3"; nothing for any other name.
std::optional<output_format> format_named(const std::string& name);

// The format asked for, or else the one the path's extension names, or else WAV.
output_format format_for(const std::string& path, std::optional<output_format> asked);

// `pairs` as the bytes of a FLAC, Ogg Vorbis or MP3 file at 44.1 kHz, encoded in memory, so that the
// file can then be written safely, to a pipe too. `name` names the output in messages.
std::string encode_compressed(const sample& pairs, output_format format, const std::string& name);
