/*
 * Looks for output settings that cannot go together and returns the first conflict as a message
 * for the user, or an empty string when there is none. Apart from pacing without an endless
 * output, the conflicts all concern endless ones, which cannot serve options that need the whole
 * output.
 */
#include "output_settings.h"

#include <utility>

namespace yammo {

std::string problem_of(const output_settings& o, const render_settings& render) {
    if (o.realtime && !o.endless) {
        return "--realtime paces an --endless output; add --endless (with -s for a length)";
    }
    if (!o.endless) {
        return "";
    }
    // One loudness setting stands behind two options; `normalise` tells which of them the message
    // must name.
    const bool peaks_only = render.loudness && !render.loudness->normalise;
    const std::pair<const char*, bool> whole_output[] = {{"--json", !o.json_name.empty()},
                                                         {"--labels", !o.labels_name.empty()},
                                                         {"--output-labels", !o.output_labels_name.empty()},
                                                         {"--report", !o.report_name.empty()},
                                                         {"--loudness", render.loudness && !peaks_only},
                                                         {"--true-peak", peaks_only},
                                                         {"--level", render.level}};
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

} // namespace yammo
