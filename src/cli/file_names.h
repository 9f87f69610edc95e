#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "audio/output_format.h"

namespace yammo {

// Whether a file's name ends in one of the extensions recordings come with, in any case.
bool has_audio_extension(const std::string& name);

// INPUT's name with "_out.wav" (or the extension of `format`) in place of its audio extension, in any
// case (or added, without one), in INPUT's folder: show.mp3 gives show_out.wav.
std::string default_output_name(const std::string& input, output_format format = output_format::wav);

// The recordings the names stand for: a file for itself, a folder for the recordings in it (by their
// extensions) in name order, which is said on `out`. A folder without one is a yammo_error.
std::vector<std::string> corpus_recordings(const std::vector<std::string>& names, std::ostream& out);

} // namespace yammo
