#pragma once

#include <string>

#include "report/run_record.h"

namespace yammo {

// One self-contained HTML page about the run: the summary figures, the input's waveform with every word
// and pause, the histogram of word frequencies with the class bounds, the grammar as a graph, the
// sentences and the output as a strip of pieces. Inline SVG and a few lines of script; nothing is loaded
// from anywhere but `audio_href`, the input file relative to the page, which plays a word when clicked.
std::string html_report(const run_record& record, const std::string& audio_href);

// `text` made safe inside HTML text and attribute values.
std::string html_escaped(const std::string& text);

} // namespace yammo
