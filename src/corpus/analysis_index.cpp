#include "corpus/analysis_index.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "error.h"
#include "platform/safe_file.h"
#include "run.h"

namespace yammo {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* index_format = "yammo analysis index";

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

// The analysis an entry holds; anything missing or of the wrong kind throws, as a damaged entry.
analysed_input input_of(const json& a, const std::string& name, const run_request& request) {
    analysed_input in;
    in.name = name;
    in.file_sample_rate = a.at("sample_rate").get<int>();
    in.file_channels = a.at("channels").get<int>();
    in.pairs = a.at("pairs").get<int>();
    for (const json& w : a.at("words")) {
        in.words.emplace_back(w.at(0).get<int>(), w.at(1).get<int>(), w.at(2).get<float>());
    }
    for (const json& p : a.at("pauses")) {
        in.pauses.emplace_back(p.at(0).get<int>(), p.at(1).get<int>(), 0.0F);
    }
    for (const json& e : a.at("edges")) {
        in.edges.push_back({e.at(0).get<int>(), e.at(1).get<int>()});
    }
    in.voiced = a.at("voiced").get<std::vector<bool>>();
    in.word_texts = a.at("texts").get<std::vector<std::string>>();
    in.tone = {a.at("room_tone").at(0).get<int>(), a.at("room_tone").at(1).get<int>()};
    const json& f = a.at("found");
    findings& found = in.found;
    found.pairs = in.pairs;
    found.words = in.words.size();
    found.pauses = in.pauses.size();
    found.mean_word_seconds = f.at("mean_word_s").get<double>();
    found.mean_pause_seconds = f.at("mean_pause_s").get<double>();
    found.longest_word_seconds = f.at("longest_word_s").get<double>();
    found.bound = f.at("bound").get<int>();
    const json& l = f.at("levels");
    found.measured = {l.at(0).get<int>(), l.at(1).get<int>(), l.at(2).get<int>(), l.at(3).get<int>()};
    found.loudest = f.at("loudest").get<int>();
    found.noise_floor = f.at("noise_floor").get<int>();
    found.sounds_like_speech = f.at("sounds_like_speech").get<bool>();
    found.threshold = request.threshold;
    found.pauses_asked = request.use_pauses;
    found.recognised = request.recognise;
    in.warnings = a.at("warnings").get<std::string>();
    const bool consistent = (in.edges.empty() || in.edges.size() == in.words.size()) &&
                            (in.voiced.empty() || in.voiced.size() == in.words.size()) &&
                            (in.word_texts.empty() || in.word_texts.size() == in.words.size());
    for (const werd& r : in.words) {
        if (r.get_start() < 0 || r.get_end() < r.get_start() || r.get_end() > in.pairs) {
            throw std::runtime_error("a word lies outside the recording");
        }
    }
    if (!consistent) {
        throw std::runtime_error("its lists do not match its words");
    }
    return in;
}

} // namespace

recording_state recording_state_of(const std::string& name) {
    std::error_code ec;
    const auto size = fs::file_size(name, ec);
    const auto time = fs::last_write_time(name, ec);
    if (ec) {
        throw yammo_error(name, "cannot be examined: " + ec.message());
    }
    return {absolute_name(name), size,
            std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count()};
}

analysis_index::analysis_index(std::string folder) : folder(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(this->folder, ec);
    if (ec || !fs::is_directory(this->folder)) {
        throw yammo_error(this->folder, "cannot be made as the index's folder" +
                                            (ec ? ": " + ec.message() : std::string()));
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt; // never analysed into this index
    }
    std::ostringstream text;
    text << in.rdbuf();
    const json entry = json::parse(text.str(), nullptr, false);
    if (entry.is_discarded() || !entry.is_object() || entry.value("format", "") != index_format) {
        why = "its index entry " + path + " is damaged";
        return std::nullopt;
    }
    if (entry.value("version", 0) != version) {
        why = "its index entry was made by another version of the index";
        return std::nullopt;
    }
    const json now = key_of(recording_state_of(name));
    if (entry.value("recording", json()).value("path", "") != now.at("path")) {
        return std::nullopt; // another recording's, by a clash of names
    }
    if (entry.at("recording") != now) {
        why = "it has changed since it was indexed";
        return std::nullopt;
    }
    if (entry.value("options", json()) != analysis_options(request)) {
        why = "it was indexed with other analysis options";
        return std::nullopt;
    }
    try {
        return input_of(entry.at("analysis"), name, request);
    } catch (const std::exception& e) {
        why = "its index entry " + path + " is damaged (" + e.what() + ")";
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
    write_file_safely(entry_path(input.name), entry.dump() + "\n");
    return true;
}

} // namespace yammo
