#pragma once

#include <string>

#include "audio/output_format.h"

namespace yammo {

// Whether a file's name ends in one of the extensions recordings come with, in any case.
bool has_audio_extension(const std::string& name);

// INPUT's name with "_out.wav" (or the extension of `format`) in place of its audio extension, in any
// case (or added, without one), in INPUT's folder: show.mp3 gives show_out.wav.
std::string default_output_name(const std::string& input, output_format format = output_format::wav);

} // namespace yammo
