/*
 * Builds an espeak-ng shell command and runs it, taking exit status zero as success.
 */
#include "support/espeak_file.h"

#include <cstdlib>

#include "support/scratch_dir.h"

namespace yammo {

bool speak_to_file(const std::string& path, const std::string& text, const std::string& options) {
    const std::string command = "espeak-ng " + options + " -w '" + path + "' \"" + text + "\" 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

sample spoken_recording(const std::string& text, const std::string& options) {
    scratch_dir dir;
    if (!speak_to_file(dir.file("spoken.wav"), text, options)) {
        return {};
    }
    // The sample is read in full before dir goes out of scope.
    return read_recording(dir.file("spoken.wav"));
}

} // namespace yammo
