#include "corpus/analysis_index.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include "audio/sample_rate.h"
#include "error.h"
#include "platform/safe_file.h"
#include "request/run_request.h"

namespace yammo {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* index_format = "yammo analysis index";

// An entry of the longest recording the program holds (2^31 pairs, 13.5 hours) at ten words a second,
// each with its pause, edge and text, takes about 50 MB; anything larger is no entry of ours.
constexpr std::int64_t largest_entry_bytes = std::int64_t{64} << 20;

// An entry's values lie at most this deep: the analysis, its found figures, their levels.
constexpr int deepest_entry = 4;

// What a recording's header declares, where reading it is cheap: a WAV or FLAC file (an MP3 is scanned
// whole to be opened).
std::optional<declared_length> declared_by_header(const std::string& name) {
    char first[4] = {};
    {
        const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return std::nullopt;
        }
        struct stat st {};
        // Never a pipe's bytes, which would then be missing from its reading.
        const ssize_t got =
            ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, first, sizeof first) : 0;
        ::close(fd);
        if (got != sizeof first ||
            (std::memcmp(first, "RIFF", 4) != 0 && std::memcmp(first, "fLaC", 4) != 0)) {
            return std::nullopt;
        }
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(name.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return std::nullopt; // one only the program's own reader takes
    }
    sf_close(file);
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX || info.samplerate <= 0) {
        return std::nullopt;
    }
    return declared_length{info.samplerate, info.channels,
                           static_cast<double>(info.frames) * SAMPLE_RATE / info.samplerate};
}

json key_of(const recording_state& state) {
    return {{"path", state.path}, {"size", state.size}, {"mtime_ns", state.mtime_ns}};
}

// An entry that is no JSON an entry could be, in the words of the warning that it is damaged.
class damaged : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The bytes of the entry at `path`, or nothing when there is none; `why` says what stands there instead
// of an entry that can be read. Never follows a link, never waits on a FIFO, never reads without end.
std::optional<std::string> entry_bytes(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt; // never analysed into this index
        }
        why = "its index entry " + quoted_name(path) +
              (errno == ELOOP ? std::string(" is a symbolic link, which yammo does not follow")
                              : " cannot be read: " + std::string(std::strerror(errno)));
        return std::nullopt;
    }
    struct stat st {};
    std::string bytes;
    if (::fstat(fd, &st) != 0) {
        why = "its index entry " + quoted_name(path) + " cannot be read: " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "its index entry " + quoted_name(path) + " is " +
              (S_ISDIR(st.st_mode)    ? "a folder"
               : S_ISFIFO(st.st_mode) ? "a FIFO"
               : S_ISSOCK(st.st_mode) ? "a socket"
                                      : "a device") +
              ", not a file";
    } else if (st.st_size > largest_entry_bytes) {
        why = "its index entry " + quoted_name(path) + " is " + std::to_string(st.st_size) +
              " bytes, more than any entry takes";
    } else {
        // Read to its end, whatever its size said, but never past the largest entry.
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        std::vector<char> chunk(std::size_t{1} << 16);
        for (;;) {
            const ssize_t n = ::read(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                why = "its index entry " + quoted_name(path) + " cannot be read: " + std::strerror(errno);
            }
            if (n <= 0) {
                break;
            }
            bytes.append(chunk.data(), static_cast<std::size_t>(n));
            if (static_cast<std::int64_t>(bytes.size()) > largest_entry_bytes) {
                why =
                    "its index entry " + quoted_name(path) + " grows past any entry's size while it is read";
                break;
            }
        }
    }
    ::close(fd);
    if (!why.empty()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::string absolute_name(const std::string& name) {
    std::error_code ec;
    const fs::path full = fs::absolute(fs::path(name), ec);
    return (ec ? fs::path(name) : full).lexically_normal().string();
}

recording_state recording_state_of(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        throw yammo_error(name, std::string("cannot be examined: ") + std::strerror(errno));
    }
    // Nanoseconds since the Unix epoch, as stat gives them, whatever epoch the library's file clock keeps.
    return {absolute_name(name), static_cast<std::uintmax_t>(st.st_size),
            std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

analysis_index::analysis_index(std::string folder) : folder(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(this->folder, ec);
    std::error_code kind;
    if (!fs::is_directory(this->folder, kind)) {
        unwritable = fs::exists(this->folder, kind)
                         ? std::string("is not a folder, so it cannot hold the index")
                         : "cannot be made as the index's folder: " + ec.message();
        return;
    }
    // Tried as an entry is written, leaving nothing; where no unnamed file can be made, asked.
    const int probe = ::open(this->folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool no_unnamed_files = probe < 0 && (errno == EOPNOTSUPP || errno == EISDIR);
    if (probe >= 0) {
        ::close(probe);
    } else if (!no_unnamed_files || ::access(this->folder.c_str(), W_OK | X_OK) != 0) {
        unwritable = std::string("cannot be written: ") + std::strerror(errno);
    }
}

std::string analysis_index::entry_path(const std::string& name) const {
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a: a short, stable name for a long path
    for (const unsigned char c : absolute_name(name)) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    char file[32];
    std::snprintf(file, sizeof file, "%016llx.json", static_cast<unsigned long long>(hash));
    return (fs::path(folder) / file).string();
}

std::optional<analysed_input> analysis_index::look_up(const std::string& name, const run_request& request,
                                                      std::string& why) const {
    why.clear();
    const std::string path = entry_path(name);
    const std::optional<std::string> bytes = entry_bytes(path, why);
    if (!bytes) {
        return std::nullopt;
    }
    // A file of brackets is given up at the first one deeper than an entry's own lists, so that it
    // costs no more than an entry would.
    json entry;
    try {
        entry = json::parse(
            *bytes,
            [](int depth, json::parse_event_t, const json&) {
                if (depth > deepest_entry) {
                    throw damaged("nested deeper than any entry");
                }
                return true;
            },
            false);
    } catch (const damaged& e) {
        why = "its index entry " + quoted_name(path) + " is damaged (" + e.what() + ")";
        return std::nullopt;
    }
    const auto member = [&](const char* key) { return entry.is_object() ? entry.find(key) : entry.end(); };
    if (entry.is_discarded() || !entry.is_object() || member("format") == entry.end() ||
        *member("format") != index_format) {
        why = "its index entry " + quoted_name(path) + " is damaged (not an index entry)";
        return std::nullopt;
    }
    if (member("version") == entry.end() || *member("version") != version) {
        why = "its index entry was made by another version of the index";
        return std::nullopt;
    }
    const recording_state state = recording_state_of(name);
    const json now = key_of(state);
    if (member("recording") == entry.end() || !member("recording")->is_object() ||
        member("recording")->find("path") == member("recording")->end()) {
        why = "its index entry " + quoted_name(path) + " is damaged (it names no recording)";
        return std::nullopt;
    }
    if (member("recording")->at("path") != now.at("path")) {
        return std::nullopt; // another recording's, by a clash of names
    }
    if (*member("recording") != now) {
        why = "it has changed since it was indexed";
        return std::nullopt;
    }
    if (member("analysis_settings") == entry.end() ||
        *member("analysis_settings") != settings_json(request)) {
        why = "it was indexed with other analysis options";
        return std::nullopt;
    }
    try {
        analysed_input in =
            input_of(analysis_from_json(member("analysis") != entry.end() ? *member("analysis") : json(),
                                        request, state.size, declared_by_header(name)),
                     name);
        in.found.pauses_asked = request.use_pauses;
        return in;
    } catch (const analysis_damaged& e) {
        why = "its index entry " + quoted_name(path) + " is damaged (" + e.what() + ")";
        return std::nullopt;
    }
}

bool analysis_index::keep(const analysed_input& input, const run_request& request,
                          const recording_state& before) const {
    if (recording_state_of(input.name) != before) {
        return false; // changed while it was analysed: what was found may be of neither
    }
    const json entry = {{"format", index_format},
                        {"version", version},
                        {"recording", key_of(before)},
                        {"analysis_settings", settings_json(request)},
                        {"analysis", analysis_json(analysis_of(input))}};
    place_file_anew(entry_path(input.name), entry.dump() + "\n");
    return true;
}

} // namespace yammo
