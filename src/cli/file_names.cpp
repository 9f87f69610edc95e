/*
 * Turns the names typed on the command line into names of files to read and write. Both public
 * paths rest on one idea of an audio extension: extension_of cuts it from the name and
 * has_audio_extension looks it up in a fixed list, so the contents of a file are never opened
 * here. default_output_name uses the pair to decide how much of INPUT to replace, and
 * corpus_recordings uses it to choose files from a folder.
 */
#include "cli/file_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <ostream>

#include "error.h"

namespace yammo {

namespace {

// The extension of the file `name` names, in lower case, dot included; empty without one.
std::string extension_of(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only inside the file's own name and not as its first character: in "v1.2/talk"
    // the dot lies before the slash, and ".wav" is a hidden file without an extension. A name
    // without any dot ends here too, before substr would throw on npos.
    if (dot == std::string::npos || dot <= name_start) {
        return "";
    }
    std::string extension = name.substr(dot);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes past ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

bool has_audio_extension(const std::string& name) {
    static const char* const audio_extensions[] = {".wav", ".wave", ".bwf",  ".flac", ".mp3",  ".mp2",
                                                   ".ogg", ".oga",  ".opus", ".aif",  ".aiff", ".aifc",
                                                   ".caf", ".w64",  ".rf64", ".au",   ".snd",  ".m4a"};
    const std::string extension = extension_of(name);
    return std::find(std::begin(audio_extensions), std::end(audio_extensions), extension) !=
           std::end(audio_extensions);
}

std::string default_output_name(const std::string& input, output_format format) {
    // Another extension stays part of the name.
    std::string stem = input;
    if (has_audio_extension(input)) {
        // The extension is dropped by length, so its case does not matter: "a.b.WAV" loses 4 of
        // its 7 characters and gives "a.b_out.wav", while "talk.v2" keeps everything and gives
        // "talk.v2_out.wav".
        stem.resize(input.size() - extension_of(input).size());
    }
    return stem + "_out." + format_name(format);
}

std::vector<std::string> corpus_recordings(const std::vector<std::string>& names, std::ostream& out) {
    namespace fs = std::filesystem;
    std::vector<std::string> recordings;
    for (const std::string& name : names) {
        std::error_code ec;
        // A name that does not exist is passed on as a recording too, as the error code keeps
        // is_directory from throwing.
        if (name == "-" || !fs::is_directory(name, ec)) {
            recordings.push_back(name);
            continue;
        }
        std::vector<std::string> found;
        // Only the folder's own files are looked at, not those in folders below it.
        for (const fs::directory_entry& entry : fs::directory_iterator(name, ec)) {
            std::error_code kind;
            if (entry.is_regular_file(kind) && has_audio_extension(entry.path().filename().string())) {
                found.push_back(entry.path().string());
            }
        }
        if (ec) {
            throw yammo_error(name, "cannot be read as a folder: " + ec.message());
        }
        if (found.empty()) {
            throw yammo_error(name, "is a folder with no recording in it (by their extensions)");
        }
        // The order a directory is iterated in is unspecified, so sorting keeps the corpus the
        // same from run to run. The comparison is by character: talk10.wav comes before talk2.wav.
        std::sort(found.begin(), found.end());
        out << name << ": " << found.size() << (found.size() == 1 ? " recording" : " recordings")
            << ", taken in name order\n";
        recordings.insert(recordings.end(), found.begin(), found.end());
    }
    return recordings;
}

} // namespace yammo
