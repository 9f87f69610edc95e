#pragma once

#include <sstream>
#include <string>

#include "report/run_record.h"

namespace yammo::html_lanes {

// The report's zoomable lanes, each a waveform the page draws with wavesurfer.js from the data the lane
// carries (its min/max levels, its words and pauses or its pieces), with a row of zoom buttons and, when
// `href` names a file, a player for it. The page's script makes them live.

// A recording's lane: its waveform with its words by class and its pauses, which play from `href`
// (empty: from nowhere, as a recording read from standard input). `id` names its waveform.
void recording(std::ostringstream& h, const run_record& r, const std::string& id, const std::string& href);

// The output's lane: its pieces, which play from `href` (empty: there is no output file beside the
// page) and name the stretch of a recording each came from: of `input_href`, or of the record's
// piece_hrefs when it has them.
void output(std::ostringstream& h, const run_record& r, const std::string& href,
            const std::string& input_href);

} // namespace yammo::html_lanes
