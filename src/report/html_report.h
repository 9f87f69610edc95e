#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/run_record.h"

namespace yammo {

// One self-contained HTML page about the run: its warnings, the summary figures, the input's waveform with
// every word and pause, the histogram of word frequencies with the class bounds, the grammar as a graph,
// the sentences and the output's pieces. The waveforms zoom and scroll (wavesurfer.js, carried in the
// page, drawn from min/max levels the page carries too); nothing is loaded from anywhere but `audio_href`,
// the input file relative to the page, and the output file beside it, which play what is clicked.
// `output_href` is where the page plays the output from; by default the output file relative to the page,
// or nowhere when it went to standard output. The page's text names the two by `labels`, by default by
// their hrefs: a served page's carry its token, which a reader's screenshot must not show.
struct audio_labels {
    std::string input;
    std::string output;
};
std::string html_report(const run_record& record, const std::string& audio_href,
                        const std::optional<std::string>& output_href = std::nullopt,
                        const std::optional<audio_labels>& labels = std::nullopt);

// One recording's lane on the page of several: its index and name, its waveform with its words and
// pauses, which play from `audio_href`. The record holds the recording's own audio.
std::string recording_lane(const run_record& record, std::size_t index, const std::string& audio_href);

// The page of an output made from several recordings: the pooled analysis and the output, with a lane
// per recording where a single recording's page has its waveform.
std::string html_corpus_report(const run_record& pooled, const std::vector<std::string>& lanes);

// `text` made safe inside HTML text and attribute values.
std::string html_escaped(const std::string& text);

} // namespace yammo
