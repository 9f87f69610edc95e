#include "cli/option_rules.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace yammo {

std::string too_long_for_the_format(const batch_options& o) {
    if (format_for(o.output, format_named(o.format)) != output_format::wav ||
        o.seconds <= max_length_in_seconds) {
        return "";
    }
    const bool plain_number = o.seconds_text.find(':') == std::string::npos;
    return "--seconds: an output of " + o.seconds_text +
           (plain_number ? "" : " (" + std::to_string(std::llround(o.seconds)) + ")") +
           " seconds does not fit a WAV file; the largest that fits is " +
           std::to_string(max_length_in_seconds) + ", or write FLAC, Ogg or MP3";
}

std::string not_endless(const batch_options& o) {
    if (o.realtime && !o.endless) {
        return "--realtime paces an --endless output; add --endless (with -s for a length)";
    }
    if (!o.endless) {
        return "";
    }
    const std::pair<const char*, bool> whole_output[] = {{"--json", !o.json.empty()},
                                                         {"--labels", !o.labels.empty()},
                                                         {"--output-labels", !o.output_labels.empty()},
                                                         {"--report", !o.report.empty()},
                                                         {"--loudness", o.loudness.has_value()},
                                                         {"--true-peak", o.true_peak.has_value()},
                                                         {"--level", o.level}};
    for (const auto& [name, given] : whole_output) {
        if (given) {
            return std::string(name) + " needs the whole output, and an --endless one has no end";
        }
    }
    if (format_for(output_name(o), format_named(o.format)) == output_format::aiff) {
        return "--endless writes WAV, FLAC, Ogg, Opus or MP3, which play as they arrive; AIFF does not";
    }
    return "";
}

std::string not_a_corpus(const batch_options& o) {
    if (o.index_only && o.index.empty()) {
        return "--index-only analyses into an index: add --index DIR";
    }
    const bool several = o.inputs.size() > 1 || !o.index.empty() ||
                         std::any_of(o.inputs.begin(), o.inputs.end(), [](const std::string& name) {
                             return name != "-" && std::filesystem::is_directory(name);
                         });
    if (!several) {
        return "";
    }
    if (std::find(o.inputs.begin(), o.inputs.end(), "-") != o.inputs.end()) {
        return "standard input is one recording alone: with several recordings or --index, name files";
    }
    const std::pair<const char*, bool> one_recording[] = {{"--endless", o.endless},
                                                          {"--grammar words", o.grammar == "words"}};
    for (const auto& [name, given] : one_recording) {
        if (given) {
            return std::string(name) + " works on one recording: give a single INPUT, without --index";
        }
    }
    return "";
}

} // namespace yammo
