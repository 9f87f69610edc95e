#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "analysis/room_tone.h"
#include "analysis/werd.h"
#include "analysis/word_edges.h"
#include "audio/sample.h"
#include "synthesis/generation.h"
#include "synthesis/grammar.h"

namespace yammo {

struct run_request;
struct said_text;

// A recording's analysis, or several pooled, as the records describe it: the words with their classes,
// the pauses and what the analysis found, at each recording's own positions; the audio only where a
// record needs it.
//
//     analysis_record a{.name = "talk.wav", .pairs = n, .words = words, ...};
//     input_labels({.analysis = a, .request = request});
struct analysis_record {
    std::string name;              // the recording's, as it was named; of several pooled, the first one's
    int pairs = 0;                 // its length at 44100
    const sample* audio = nullptr; // the recording itself, for its waveform and cuts; null: not read
    std::vector<werd> words;       // in time order (of several, recording after recording)
    std::vector<word_edge> edges;  // where each word is cut, when widened; empty: at its record
    std::vector<werd> pauses;      // sorted by length, as the analysis leaves them
    std::vector<bool> voiced;      // by F0 only
    std::vector<int> class_from;   // by F0 only: the word an unvoiced one took its class from
    std::vector<std::string> word_texts; // by the recogniser only
    // By the recogniser: how surely each was heard, from 0 to 1.
    std::vector<double> word_confidences;
    bool enough_pauses = false;
    findings found;
    room_tone tone; // found only when gaps are to be filled with it
};

// A finished run as the records describe it: the analysis, what was asked, the grammar and what
// generation made of it, and what the input file itself said. A record of the analysis alone (labels of
// the input, the cuts) leaves the generation out.
struct run_record {
    const analysis_record& analysis;
    const run_request& request;
    const grammar* classes = nullptr;    // null: none built
    const generation_log* log = nullptr; // null: nothing generated
    std::int64_t output_pairs = 0;
    int file_sample_rate = 0; // the input file's own, before any resampling
    int file_channels = 0;
    // What each of the log's pieces says, by the recogniser; null: nothing.
    const std::vector<std::string>* piece_texts = nullptr;
    // The recording each of the log's pieces came from, for an output of several; null: the input.
    const std::vector<std::string>* piece_sources = nullptr;
    const std::vector<std::string>* piece_hrefs = nullptr; // and where the report's page reaches it
    // What the run warned of before its records were made, each without "yammo: warning: "; null: nothing.
    const std::vector<std::string>* warnings = nullptr;
    const said_text* said = nullptr; // the takes that said a text, each with its costs; null: none said
};

// The recording `input` as the page `report` reaches it: relative to the page's folder, each byte that is
// not plainly safe in a URL written as %XX.
std::string audio_href(const std::string& input, const std::string& report);

// What the recogniser heard in words[k]; empty for every word when the words came from the silence test.
std::string word_text(const analysis_record& analysis, std::size_t k);

// How surely the recogniser heard words[k], from 0 to 1; nothing when it did not say.
std::optional<double> word_confidence(const analysis_record& analysis, std::size_t k);

// What each piece says: the text of the word it was cut from, `texts[piece.word]`; empty for a pause, and
// for every piece when the words came from the silence test.
std::vector<std::string> texts_of_pieces(const std::vector<std::string>& texts,
                                         const std::vector<output_piece>& pieces);

// What piece `k` of the record's log says; empty when nothing was heard.
std::string piece_said(const run_record& record, std::size_t k);

// The pieces of the record's log, none when nothing was generated.
const std::vector<output_piece>& pieces_of(const run_record& record);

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
