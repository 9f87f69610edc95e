#include "analysis/recording_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/room_tone.h"
#include "audio/sample_rate.h"

namespace yammo {

namespace {

using json = nlohmann::json;

// Far above any level 16-bit pairs reach, summed and filtered: a higher one was never measured.
constexpr std::int64_t highest_level = 1 << 20;

// No container the readers take holds more than a second of audio in a byte; an analysis that says so
// of its recording's size has been changed by hand.
constexpr std::int64_t most_pairs_per_byte = SAMPLE_RATE;

// How far a recording's length, as its reader finds it, may lie from what its header declares: a reader
// repairs a header that claims more than the file holds, and a rate's conversion rounds.
constexpr double declared_length_slack = 0.01;
constexpr int declared_length_slack_pairs = SAMPLE_RATE / 10;

const json& field(const json& object, const std::string& key) {
    if (!object.is_object()) {
        throw analysis_damaged("not an object where " + key + " belongs");
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw analysis_damaged("no " + key);
    }
    return *found;
}

// An array of `size` items, or of any size when `size` is negative.
const json& list(const json& value, const std::string& what, std::int64_t size = -1) {
    if (!value.is_array() || (size >= 0 && value.size() != static_cast<std::size_t>(size))) {
        throw analysis_damaged(what + " is not " +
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
        throw analysis_damaged(what + " is not a whole number from " + std::to_string(lowest) + " to " +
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
        throw analysis_damaged(what + " is not a number in its range");
    }
    return value.get<double>();
}

bool truth(const json& value, const std::string& what) {
    if (!value.is_boolean()) {
        throw analysis_damaged(what + " is not true or false");
    }
    return value.get<bool>();
}

std::string text(const json& value, const std::string& what) {
    if (!value.is_string()) {
        throw analysis_damaged(what + " is not a text");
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

// Stretches of the recording, [start, end] with both pairs in it, in time order and apart; a word's
// third item is its frequency, into `freqs`.
std::vector<analysed_stretch> stretches(const json& value, const std::string& what, std::int64_t pairs,
                                        std::vector<float>* freqs) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    std::vector<analysed_stretch> found;
    std::int64_t previous_end = -1;
    for (const json& s : list(value, what + "s")) {
        const std::string which = what + " " + std::to_string(found.size());
        list(s, which, freqs ? 3 : 2);
        const analysed_stretch stretch{whole(s[0], which + "'s start", 0, most),
                                       whole(s[1], which + "'s end", 0, most)};
        if (freqs) {
            // Far above any pitch either measure gives; a float takes it.
            freqs->push_back(static_cast<float>(real(s[2], which + "'s frequency", 0, 1e6)));
        }
        if (stretch.end < stretch.start) {
            throw analysis_damaged(which + " ends before it starts");
        }
        if (stretch.end >= pairs) {
            throw analysis_damaged(which + " lies past the recording's end");
        }
        if (stretch.start <= previous_end) {
            throw analysis_damaged(which + " overlaps the one before it, or comes before it");
        }
        previous_end = stretch.end;
        found.push_back(stretch);
    }
    return found;
}

// A list that holds one item for each word, or none when the analysis gives none.
const json& per_word(const json& value, const std::string& what, bool given, std::size_t words,
                     const std::string& when) {
    if (!value.is_array() || value.size() != (given ? words : 0)) {
        throw analysis_damaged(given ? what + " are not one for each word" : what + " are given " + when);
    }
    return value;
}

// The part `part` gives of each word that has it; an analysis sets a part for every word or for none.
template <typename Part> json per_word_list(const std::vector<analysed_word>& words, const Part& part) {
    json list = json::array();
    for (const analysed_word& w : words) {
        if (const auto& p = part(w)) {
            list.push_back(*p);
        }
    }
    return list;
}

} // namespace

json analysis_json(const recording_analysis& in) {
    json words = json::array();
    for (const analysed_word& w : in.words) {
        words.push_back({w.start, w.end, w.freq});
    }
    json pauses = json::array();
    for (const analysed_stretch& p : in.pauses) {
        pauses.push_back({p.start, p.end});
    }
    const auto cut = [](const analysed_word& w) {
        return w.cut ? std::optional(json{w.cut->start, w.cut->end}) : std::nullopt;
    };
    const findings& f = in.found;
    return {
        {"sample_rate", in.file_sample_rate},
        {"channels", in.file_channels},
        {"pairs", in.pairs},
        {"words", words},
        {"pauses", pauses},
        {"edges", per_word_list(in.words, cut)},
        {"voiced", per_word_list(in.words, [](const analysed_word& w) { return w.voiced; })},
        {"texts", per_word_list(in.words, [](const analysed_word& w) { return w.text; })},
        {"confidences", per_word_list(in.words, [](const analysed_word& w) { return w.confidence; })},
        {"room_tone", in.tone ? json{in.tone->start, in.tone->end - in.tone->start + 1} : json{0, 0}},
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

recording_analysis analysis_from_json(const json& a, const analysis_settings& settings,
                                      std::uintmax_t recording_bytes,
                                      const std::optional<declared_length>& declared) {
    recording_analysis in;
    constexpr int most = std::numeric_limits<int>::max();
    in.file_sample_rate = whole_int(field(a, "sample_rate"), "sample_rate", 1, most);
    in.file_channels = whole_int(field(a, "channels"), "channels", 1, 65535); // a WAV header's most
    const double by_size = static_cast<double>(recording_bytes) * most_pairs_per_byte;
    // No longer recording is held: a corpus counts its pairs in 32 bits.
    in.pairs =
        whole(field(a, "pairs"), "pairs", 0, static_cast<std::int64_t>(std::min<double>(most, by_size)));
    if (declared) {
        if (in.file_sample_rate != declared->sample_rate || in.file_channels != declared->channels) {
            throw analysis_damaged("sample_rate or channels is not the recording's");
        }
        if (std::abs(static_cast<double>(in.pairs) - declared->pairs) >
            declared->pairs * declared_length_slack + declared_length_slack_pairs) {
            throw analysis_damaged("pairs is not the recording's length");
        }
    }
    std::vector<float> freqs;
    for (const analysed_stretch& w : stretches(field(a, "words"), "word", in.pairs, &freqs)) {
        analysed_word& word = in.words.emplace_back();
        word.start = w.start;
        word.end = w.end;
        word.freq = freqs[in.words.size() - 1];
    }
    in.pauses = stretches(field(a, "pauses"), "pause", in.pairs, nullptr);

    const json& edges =
        per_word(field(a, "edges"), "edges", settings.edges.any(), in.words.size(), "without --pad");
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const std::string which = "edge " + std::to_string(k);
        list(edges[k], which, 2);
        const analysed_stretch e{whole(edges[k][0], which + "'s start", 0, most),
                                 whole(edges[k][1], which + "'s end", 0, most)};
        const analysed_word& w = in.words[k];
        if (e.start > w.start || e.end < w.end || e.end >= in.pairs ||
            (k > 0 && e.start <= in.words[k - 1].cut->end)) {
            throw analysis_damaged(which + " does not hold its word alone within the recording");
        }
        in.words[k].cut = e;
    }
    const json& voiced = per_word(field(a, "voiced"), "voiced", settings.pitch == pitch_measure::f0,
                                  in.words.size(), "without --pitch f0");
    for (std::size_t k = 0; k < voiced.size(); ++k) {
        in.words[k].voiced = truth(voiced[k], "voiced");
    }
    const json& texts =
        per_word(field(a, "texts"), "texts", settings.recognise, in.words.size(), "without --recognise");
    for (std::size_t k = 0; k < texts.size(); ++k) {
        in.words[k].text = text(texts[k], "a text");
        if (!printable(*in.words[k].text, "")) {
            throw analysis_damaged(
                "a text holds a control character"); // it would break a transcript's or a label's line
        }
    }
    // A recogniser that does not say how sure it is leaves them out, so a recognised analysis may have none.
    const json& confidences = field(a, "confidences");
    if (!confidences.is_array() || !confidences.empty()) {
        per_word(confidences, "confidences", settings.recognise, in.words.size(), "without --recognise");
    }
    for (std::size_t k = 0; k < confidences.size(); ++k) {
        in.words[k].confidence = real(confidences[k], "a confidence", 0, 1);
    }

    const json& tone = list(field(a, "room_tone"), "room_tone", 2);
    const std::int64_t tone_start = whole(tone[0], "room_tone's start", 0, most);
    const std::int64_t tone_length = whole(tone[1], "room_tone's length", 0, most);
    const bool no_tone = tone_start == 0 && tone_length == 0;
    if (settings.room_tone
            ? !no_tone && (tone_length != room_tone_pairs || tone_start + tone_length > in.pairs)
            : !no_tone) {
        throw analysis_damaged(settings.room_tone ? "its room tone lies outside the recording"
                                                  : "room_tone is given without --room-tone");
    }
    if (!no_tone) {
        in.tone = analysed_stretch{tone_start, tone_start + tone_length - 1};
    }

    const json& f = field(a, "found");
    findings& found = in.found;
    found.pairs = static_cast<int>(in.pairs);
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
    found.threshold = settings.threshold;
    found.recognised = settings.recognise;
    in.warnings = text(field(a, "warnings"), "warnings");
    // They go to standard error as they are: whole lines, and nothing a terminal would take as a command.
    if (!printable(in.warnings, "\n\t") || (!in.warnings.empty() && in.warnings.back() != '\n')) {
        throw analysis_damaged("its warnings are not lines of text");
    }
    return in;
}

} // namespace yammo
