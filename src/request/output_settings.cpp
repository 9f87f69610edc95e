/*
 * Checks output settings that cannot work together or cannot be encoded, and words the reason for
 * the user. Both checks stop at the first problem and return an empty string when they find none.
 */
#include "request/output_settings.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace yammo {

std::string problem_of(const output_settings& o, const render_settings& render) {
    if (o.realtime && !o.endless) {
        return "--realtime paces an --endless output; add --endless (with -s for a length)";
    }
    if (!o.endless) {
        return "";
    }
    // Loudness settings without normalising stand for --true-peak, so the message names the option
    // that was given and not --loudness.
    const bool peaks_only = render.loudness && !render.loudness->normalise;
    const std::pair<const char*, bool> whole_output[] = {{"--json", !o.json_name.empty()},
                                                         {"--labels", !o.labels_name.empty()},
                                                         {"--output-labels", !o.output_labels_name.empty()},
                                                         {"--report", !o.report_name.empty()},
                                                         {"--loudness", render.loudness && !peaks_only},
                                                         {"--true-peak", peaks_only},
                                                         {"--level", render.level}};
    // The table's order decides which option is named when several are given.
    for (const auto& [name, given] : whole_output) {
        if (given) {
            return std::string(name) + " needs the whole output, and an --endless one has no end";
        }
    }
    if (o.format == output_format::aiff) {
        return "--endless writes WAV, FLAC, Ogg, Opus or MP3, which play as they arrive; AIFF does not";
    }
    return "";
}

std::string rate_problem(const output_settings& o) {
    // The output's format is tried before the cuts', so its problem is the one told when both have
    // one.
    for (const output_format format : {o.format, o.split_format}) {
        const std::vector<int> rates = rates_taken(format);
        // An empty list means that the format sets no limit on the rate.
        if (rates.empty() || std::find(rates.begin(), rates.end(), o.shape.rate) != rates.end()) {
            continue;
        }
        std::string listed;
        for (std::size_t k = 0; k < rates.size(); ++k) {
            // Three rates read as "a, b or c", two as "a or b".
            listed += (k == 0 ? "" : k + 1 == rates.size() ? " or " : ", ") + std::to_string(rates[k]);
        }
        // Every format with a list of rates other than MP3 is called Opus here, so another one
        // would need its own name.
        const std::string name = format == output_format::mp3 ? "MP3" : "Opus";
        return "--rate: " + name + " is made at " + listed + " Hz, not " + std::to_string(o.shape.rate);
    }
    return "";
}

} // namespace yammo
