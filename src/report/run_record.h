#pragma once

#include <string>
#include <vector>

#include "run.h"

namespace yammo {

// A finished run as the records describe it: the run's objects, what was asked, what the input file
// itself said, and what the analysis found.
struct run_record {
    const run_objects& run;
    const run_request& request;
    int file_sample_rate = 0; // the input file's own, before any resampling
    int file_channels = 0;
    // The recording each of the log's pieces came from, for an output of several; null: the input.
    const std::vector<std::string>* piece_sources = nullptr;
    const std::vector<std::string>* piece_hrefs = nullptr; // and where the report's page reaches it
};

// The recording `input` as the page `report` reaches it: relative to the page's folder, each byte that is
// not plainly safe in a URL written as %XX.
std::string audio_href(const std::string& input, const std::string& report);

// What the recogniser heard in words[k], or in the word a piece was cut from; empty for a pause, and
// for every word when the words came from the silence test.
std::string word_text(const run_objects& run, std::size_t k);
std::string piece_text(const run_objects& run, const output_piece& piece);

// One record's file, made in full before anything is written.
struct record_file {
    std::string path;
    std::string content;
};

// Every record the request names (JSON, label tracks, HTML report), made from the planned run, so that
// a record that cannot be made stops the run before any file is written.
std::vector<record_file> make_records(const run_record& record);

// Writes the records, each safely.
void write_records(const std::vector<record_file>& files);

} // namespace yammo
