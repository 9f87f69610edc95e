#include "corpus/analysis_index.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include "audio/sample_rate.h"
#include "error.h"
#include "platform/safe_file.h"
#include "run.h"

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

// Far above any level 16-bit pairs reach, summed and filtered: a higher one was never measured.
constexpr std::int64_t highest_level = 1 << 20;

// No container the readers take holds more than a second of audio in a byte; an entry that says so
// of its recording's size has been changed by hand.
constexpr std::int64_t most_pairs_per_byte = SAMPLE_RATE;

// How far a recording's length, as its reader finds it, may lie from what its header declares: a reader
// repairs a header that claims more than the file holds, and a rate's conversion rounds.
constexpr double declared_length_slack = 0.01;
constexpr int declared_length_slack_pairs = SAMPLE_RATE / 10;

// What a recording's header declares, where reading it is cheap (a WAV or FLAC file; an MP3 is scanned
// whole to be opened): its rate, its channels and its length in pairs at 44100.
struct declared_length {
    int sample_rate = 0;
    int channels = 0;
    double pairs = 0;
};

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

std::string absolute_name(const std::string& name) {
    std::error_code ec;
    const fs::path full = fs::absolute(fs::path(name), ec);
    return (ec ? fs::path(name) : full).lexically_normal().string();
}

json key_of(const recording_state& state) {
    return {{"path", state.path}, {"size", state.size}, {"mtime_ns", state.mtime_ns}};
}

// The options that shape what one recording's analysis finds; the classes are the corpus's.
json analysis_options(const run_request& r) {
    return {{"threshold", r.threshold.automatic ? json("auto") : json(r.threshold.bound)},
            {"min_word_ms", r.min_word_ms ? json(*r.min_word_ms) : json(nullptr)},
            {"max_word_ms", r.max_word_ms ? json(*r.max_word_ms) : json(nullptr)},
            {"pitch", r.pitch == pitch_measure::f0 ? "f0" : "zc"},
            {"recognise", r.recognise},
            {"model", r.recognise ? json(r.model_dir) : json(nullptr)},
            {"pad_pairs", r.edges.pad_pairs},
            {"edges", r.edges.follow_sibilants},
            {"room_tone", r.room_tone}};
}

json analysis_of(const analysed_input& in) {
    json words = json::array();
    for (const werd& w : in.words) {
        words.push_back({w.get_start(), w.get_end(), w.get_freq()});
    }
    json pauses = json::array();
    for (const werd& p : in.pauses) {
        pauses.push_back({p.get_start(), p.get_end()});
    }
    json edges = json::array();
    for (const word_edge& e : in.edges) {
        edges.push_back({e.start, e.end});
    }
    const findings& f = in.found;
    return {
        {"sample_rate", in.file_sample_rate},
        {"channels", in.file_channels},
        {"pairs", in.pairs},
        {"words", words},
        {"pauses", pauses},
        {"edges", edges},
        {"voiced", in.voiced},
        {"texts", in.word_texts},
        {"room_tone", {in.tone.start, in.tone.length}},
        {"found",
         {{"mean_word_s", f.mean_word_seconds},
          {"mean_pause_s", f.mean_pause_seconds},
          {"longest_word_s", f.longest_word_seconds},
          {"bound", f.bound},
          {"levels", {f.measured.noise_floor, f.measured.speech, f.measured.bound, f.measured.hysteresis}},
          {"loudest", f.loudest},
          {"noise_floor", f.noise_floor},
          {"sounds_like_speech", f.sounds_like_speech}}},
        {"warnings", in.warnings}};
}

// What is wrong with an entry, in the words of the warning that it is damaged.
class damaged : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

const json& field(const json& object, const std::string& key) {
    if (!object.is_object()) {
        throw damaged("not an object where " + key + " belongs");
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw damaged("no " + key);
    }
    return *found;
}

// An array of `size` items, or of any size when `size` is negative.
const json& list(const json& value, const std::string& what, std::int64_t size = -1) {
    if (!value.is_array() || (size >= 0 && value.size() != static_cast<std::size_t>(size))) {
        throw damaged(what + " is not " +
                      (size >= 0 ? "a list of " + std::to_string(size) : std::string("a list")));
    }
    return value;
}

std::int64_t whole(const json& value, const std::string& what, std::int64_t lowest, std::int64_t highest) {
    const bool in_range =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(highest) &&
                  (lowest <= 0 || value.get<std::uint64_t>() >= static_cast<std::uint64_t>(lowest))
            : value.is_number_integer() && value.get<std::int64_t>() >= lowest &&
                  value.get<std::int64_t>() <= highest;
    if (!in_range) {
        throw damaged(what + " is not a whole number from " + std::to_string(lowest) + " to " +
                      std::to_string(highest));
    }
    return value.is_number_unsigned() ? static_cast<std::int64_t>(value.get<std::uint64_t>())
                                      : value.get<std::int64_t>();
}

int whole_int(const json& value, const std::string& what, std::int64_t lowest, std::int64_t highest) {
    return static_cast<int>(whole(value, what, lowest, highest));
}

double real(const json& value, const std::string& what, double lowest, double highest) {
    if (!value.is_number() || !(value.get<double>() >= lowest && value.get<double>() <= highest)) {
        throw damaged(what + " is not a number in its range");
    }
    return value.get<double>();
}

bool truth(const json& value, const std::string& what) {
    if (!value.is_boolean()) {
        throw damaged(what + " is not true or false");
    }
    return value.get<bool>();
}

std::string text(const json& value, const std::string& what) {
    if (!value.is_string()) {
        throw damaged(what + " is not a text");
    }
    return value.get<std::string>();
}

// Whether `s` holds no control character but those `allowed`.
bool printable(const std::string& s, std::string_view allowed) {
    return std::none_of(s.begin(), s.end(), [allowed](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < ' ' && allowed.find(c) == std::string_view::npos) || u == 0x7F;
    });
}

// Stretches of the recording, [start, end] with both pairs in it, in time order and apart.
std::vector<werd> stretches(const json& value, const std::string& what, int pairs, bool with_frequency) {
    std::vector<werd> found;
    int previous_end = -1;
    for (const json& s : list(value, what + "s")) {
        const std::string which = what + " " + std::to_string(found.size());
        list(s, which, with_frequency ? 3 : 2);
        const int start = whole_int(s[0], which + "'s start", 0, std::numeric_limits<int>::max());
        const int end = whole_int(s[1], which + "'s end", 0, std::numeric_limits<int>::max());
        // Far above any pitch either measure gives; a float takes it.
        const double freq = with_frequency ? real(s[2], which + "'s frequency", 0, 1e6) : 0;
        if (end < start) {
            throw damaged(which + " ends before it starts");
        }
        if (end >= pairs) {
            throw damaged(which + " lies past the recording's end");
        }
        if (start <= previous_end) {
            throw damaged(which + " overlaps the one before it, or comes before it");
        }
        previous_end = end;
        found.emplace_back(start, end, static_cast<float>(freq));
    }
    return found;
}

// A list that holds one item for each word, or none when the analysis gives none.
const json& per_word(const json& value, const std::string& what, bool given, std::size_t words,
                     const std::string& when) {
    if (!value.is_array() || value.size() != (given ? words : 0)) {
        throw damaged(given ? what + " are not one for each word" : what + " are given " + when);
    }
    return value;
}

// The analysis an entry holds, checked against itself, its recording and the options of the run: anything
// missing, of the wrong kind, out of range or inconsistent is a damaged entry.
analysed_input input_of(const json& a, const std::string& name, const run_request& request,
                        const recording_state& recording) {
    analysed_input in;
    in.name = name;
    constexpr int most = std::numeric_limits<int>::max();
    in.file_sample_rate = whole_int(field(a, "sample_rate"), "sample_rate", 1, most);
    in.file_channels = whole_int(field(a, "channels"), "channels", 1, 65535); // a WAV header's most
    const double by_size = static_cast<double>(recording.size) * most_pairs_per_byte;
    in.pairs =
        whole_int(field(a, "pairs"), "pairs", 0, static_cast<std::int64_t>(std::min<double>(most, by_size)));
    if (const std::optional<declared_length> declared = declared_by_header(name)) {
        if (in.file_sample_rate != declared->sample_rate || in.file_channels != declared->channels) {
            throw damaged("sample_rate or channels is not the recording's");
        }
        if (std::abs(in.pairs - declared->pairs) >
            declared->pairs * declared_length_slack + declared_length_slack_pairs) {
            throw damaged("pairs is not the recording's length");
        }
    }
    in.words = stretches(field(a, "words"), "word", in.pairs, true);
    in.pauses = stretches(field(a, "pauses"), "pause", in.pairs, false);

    const json& edges = per_word(field(a, "edges"), "edges", request.edges.any(), in.words.size(),
                                 "without --pad and --edges");
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const std::string which = "edge " + std::to_string(k);
        list(edges[k], which, 2);
        const word_edge e{whole_int(edges[k][0], which + "'s start", 0, most),
                          whole_int(edges[k][1], which + "'s end", 0, most)};
        const werd& w = in.words[k];
        if (e.start > w.get_start() || e.end < w.get_end() || e.end >= in.pairs ||
            (k > 0 && e.start <= in.edges.back().end)) {
            throw damaged(which + " does not hold its word alone within the recording");
        }
        in.edges.push_back(e);
    }
    for (const json& v : per_word(field(a, "voiced"), "voiced", request.pitch == pitch_measure::f0,
                                  in.words.size(), "without --pitch f0")) {
        in.voiced.push_back(truth(v, "voiced"));
    }
    for (const json& t :
         per_word(field(a, "texts"), "texts", request.recognise, in.words.size(), "without --recognise")) {
        in.word_texts.push_back(text(t, "a text"));
        if (!printable(in.word_texts.back(), "")) {
            throw damaged(
                "a text holds a control character"); // it would break a transcript's or a label's line
        }
    }

    const json& tone = list(field(a, "room_tone"), "room_tone", 2);
    in.tone = {whole_int(tone[0], "room_tone's start", 0, most),
               whole_int(tone[1], "room_tone's length", 0, most)};
    const bool no_tone = in.tone.start == 0 && in.tone.length == 0;
    if (request.room_tone ? !no_tone && (in.tone.length != room_tone_pairs ||
                                         std::int64_t{in.tone.start} + in.tone.length > in.pairs)
                          : !no_tone) {
        throw damaged(request.room_tone ? "its room tone lies outside the recording"
                                        : "room_tone is given without --room-tone");
    }

    const json& f = field(a, "found");
    findings& found = in.found;
    found.pairs = in.pairs;
    found.words = in.words.size();
    found.pauses = in.pauses.size();
    const double seconds = seconds_of(in.pairs);
    found.mean_word_seconds = real(field(f, "mean_word_s"), "mean_word_s", 0, seconds);
    found.mean_pause_seconds = real(field(f, "mean_pause_s"), "mean_pause_s", 0, seconds);
    found.longest_word_seconds = real(field(f, "longest_word_s"), "longest_word_s", 0, seconds);
    found.bound = whole_int(field(f, "bound"), "bound", 0, highest_level);
    const json& l = list(field(f, "levels"), "levels", 4);
    found.measured = {
        whole_int(l[0], "a level", 0, highest_level), whole_int(l[1], "a level", 0, highest_level),
        whole_int(l[2], "a level", 0, highest_level), whole_int(l[3], "a level", 0, highest_level)};
    found.loudest = whole_int(field(f, "loudest"), "loudest", 0, highest_level);
    found.noise_floor = whole_int(field(f, "noise_floor"), "noise_floor", 0, highest_level);
    found.sounds_like_speech = truth(field(f, "sounds_like_speech"), "sounds_like_speech");
    found.threshold = request.threshold;
    found.pauses_asked = request.use_pauses;
    found.recognised = request.recognise;
    in.warnings = text(field(a, "warnings"), "warnings");
    // They go to standard error as they are: whole lines, and nothing a terminal would take as a command.
    if (!printable(in.warnings, "\n\t") || (!in.warnings.empty() && in.warnings.back() != '\n')) {
        throw damaged("its warnings are not lines of text");
    }
    return in;
}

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
    if (member("options") == entry.end() || *member("options") != analysis_options(request)) {
        why = "it was indexed with other analysis options";
        return std::nullopt;
    }
    try {
        return input_of(member("analysis") != entry.end() ? *member("analysis") : json(), name, request,
                        state);
    } catch (const damaged& e) {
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
                        {"options", analysis_options(request)},
                        {"analysis", analysis_of(input)}};
    place_file_anew(entry_path(input.name), entry.dump() + "\n");
    return true;
}

} // namespace yammo
