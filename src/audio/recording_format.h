#pragma once

#include <string>

namespace yammo {

// The extension a recording's format goes by, from what its bytes are rather than what its name says:
// "wav", "flac", "mp3", "ogg", "opus", "aiff", "caf", "w64", "rf64" or libsndfile's own for another
// format. Empty where it cannot be told before the reading: a pipe, a FIFO or a device ("-" when
// standard input is one), whose bytes must be left for the reader, or a file that cannot be opened or
// is no recording, which the reading then refuses in its own words.
std::string recording_format_name(const std::string& path);

} // namespace yammo
