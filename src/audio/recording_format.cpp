#include "audio/recording_format.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/source.h"

namespace yammo {

namespace {

std::string name_of_sndfile_format(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
        return "wav";
    case SF_FORMAT_FLAC:
        return "flac";
    case SF_FORMAT_OGG:
        return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? "opus" : "ogg";
    case SF_FORMAT_MPEG:
        switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_MPEG_LAYER_I:
            return "mp1";
        case SF_FORMAT_MPEG_LAYER_II:
            return "mp2";
        default:
            return "mp3";
        }
    case SF_FORMAT_AIFF:
        return "aiff";
    case SF_FORMAT_CAF:
        return "caf";
    case SF_FORMAT_W64:
        return "w64";
    case SF_FORMAT_RF64:
        return "rf64";
    default:
        break;
    }
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    return sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.extension != nullptr
               ? info.extension
               : "";
}

// The format of the regular file open on `fd`.
std::string format_of_file(int fd) {
    std::string first(12, '\0');
    const ssize_t n = ::pread(fd, first.data(), first.size(), 0);
    if (n <= 0) {
        return "";
    }
    first.resize(static_cast<std::size_t>(n));
    // The WAV reader's own files, damaged ones too, and a FLAC, which it knows by its first bytes.
    switch (container_of(first)) {
    case container::riff_wave:
        return "wav";
    case container::flac:
        return "flac";
    case container::other:
        break;
    }
    SF_INFO info{};
    SNDFILE* opened = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (opened == nullptr) {
        return "";
    }
    sf_close(opened);
    return name_of_sndfile_format(info.format);
}

} // namespace

std::string recording_format_name(const std::string& path) {
    // Standard input's file opened anew, so that its own position is left where it was.
    const std::string file = path == "-" ? "/proc/self/fd/0" : path;
    // Only a regular file is opened: a FIFO opened here would meet its writer in the reader's place.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return "";
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return "";
    }
    const std::string name = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? format_of_file(fd) : "";
    ::close(fd);
    return name;
}

} // namespace yammo
