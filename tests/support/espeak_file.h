#pragma once

#include <string>

#include "audio/sample.h"

namespace yammo {

// Speech as the espeak-ng command writes it (a mono WAV file at 22050 Hz), for tests that want a real
// file or the program's own reading of one. `options` go before the text (-v en-us -s 130 -p 50).

// Speaks `text` into `path`; false when espeak-ng is missing.
bool speak_to_file(const std::string& path, const std::string& text, const std::string& options = "");

// `text` spoken and read back as the program reads it; empty when espeak-ng is missing.
sample spoken_recording(const std::string& text, const std::string& options = "");

} // namespace yammo
