#pragma once

#include <optional>
#include <string>
#include <vector>

namespace yammo {

// The kinds of file the output can be: the canonical 16-bit stereo 44.1 kHz WAV, or, through
// libsndfile, FLAC (16-bit), Ogg Vorbis, Ogg Opus (at 48 kHz, the rates Opus has), MP3 or AIFF (16-bit).
enum class output_format { wav, flac, ogg, opus, mp3, aiff };

// "wav", "flac", "ogg", "opus", "mp3" or "aiff"; nothing for any other name.
std::optional<output_format> format_named(const std::string& name);

// The name format_named takes, which is also the format's file extension.
std::string format_name(output_format format);

// Every format, in the order the messages name them.
std::vector<output_format> every_output_format();

// The names of every format, for a message: "wav, flac, ogg, opus, mp3 and aiff", or with each
// name after `before_each` and the last after `last_joiner`: ".wav, .flac, ... or .aiff".
std::string format_names_text(const std::string& before_each = "", const std::string& last_joiner = " and ");

// The format of an output at `path`: the one asked for, or else the one its extension names (in any
// case; .aif too), or else, with no extension, WAV. Nothing, with the reason in `why`, when the
// extension names no format yammo writes or another than the one asked for. Standard output ("-")
// has no extension.
std::optional<output_format> format_for(const std::string& path, std::optional<output_format> asked,
                                        std::string* why = nullptr);

// The rate and channels a file is written at: the output's pairs (16-bit stereo at 44.1 kHz) are
// converted on the way, a mono file taking the mean of the two channels.
struct output_shape {
    int rate = 44100;
    int channels = 2;
    bool is_default() const { return rate == 44100 && channels == 2; }
};

// The rates --rate takes, and the ones Opus has (from which it takes 48000 when none is asked for).
constexpr int lowest_output_rate = 8000;
constexpr int highest_output_rate = 192000;
bool opus_takes(int rate);

// The only rates the encoder of `format` takes, where it has a few of its own (Opus; MP3's MPEG-1, 2
// and 2.5); empty for the formats that take any.
std::vector<int> rates_taken(output_format format);
// The rate Opus encodes at, the nearest of its own to 44.1 kHz.
constexpr int opus_rate = 48000;

} // namespace yammo
