/*
 * Turns a generation over a pool of recordings into the contents of its record files, returned as
 * names with text for the caller to write. The pool as a whole becomes one analysis record, and
 * lists running parallel to the log's pieces say which recording each piece came from. A run
 * record ties these together, and the JSON, the output labels and the report are all made from it.
 * What belongs to a single recording, its label track and its lane in the report, is made from
 * that recording's slice of the pool instead.
 */
#include "corpus_records.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "audio/source.h"
#include "report/analysis_json.h"
#include "report/html_report.h"
#include "report/labels.h"
#include "report/valid_utf8.h"

namespace yammo {

namespace {

using json = nlohmann::ordered_json;

// The pool's analysis as the records describe it, positions in each recording's own.
analysis_record pooled_analysis(const corpus& pool, const generated_output& made,
                                const run_request& request) {
    // The pool needs at least one recording, since front() on an empty vector is undefined. The
    // pair count and the audio stay unset, as no single recording stands behind this record.
    analysis_record a;
    a.name = pool.sources.front().name;
    a.words = pool.words;
    a.edges = pool.edges;
    a.pauses = pool.pauses;
    a.voiced = pool.voiced;
    a.class_from = pool.class_from;
    a.word_texts = pool.word_texts;
    a.word_confidences = pool.word_confidences;
    a.enough_pauses = pool.enough_pauses;
    a.found = pooled_findings(pool, request);
    a.tone = made.tone;
    return a;
}

// Starts from the JSON of a single analysis, parsed back, and amends it. `source_of` must have an
// entry for each piece in that JSON, in the same order.
std::string corpus_json(const corpus& pool, const run_record& record, const std::vector<int>& source_of) {
    const json single = json::parse(analysis_json(record));
    json doc;
    json inputs = json::array();
    for (const corpus::source& s : pool.sources) {
        inputs.push_back({{"file", valid_utf8(s.name)},
                          {"pairs", s.pairs},
                          {"seconds", seconds_of(s.pairs)},
                          {"pair_rate", SAMPLE_RATE},
                          {"sample_rate", s.file_sample_rate},
                          {"channels", s.file_channels},
                          {"words", s.word_count}});
    }
    doc["inputs"] = inputs;
    // The ordered JSON type keeps keys as they were inserted, so `inputs` comes first and the rest
    // follow in their usual order. The single `input` is dropped because `inputs` takes its place.
    for (const auto& [key, value] : single.items()) {
        if (key != "input") {
            doc[key] = value;
        }
    }
    // Matched by position alone: entry k of the JSON must be word k of the pool. A longer pool
    // would not fail here, as indexing past the end makes the JSON array grow.
    for (std::size_t k = 0; k < pool.words.size(); ++k) {
        doc["words"][k]["source"] = pool.word_source[k];
    }
    for (std::size_t k = 0; k < pool.pauses.size(); ++k) {
        doc["pauses"][k]["source"] = pool.pause_source[k];
    }
    // How often each class follows each within a recording, as the grammar counts them.
    std::array<std::array<int, max_class_count>, max_class_count> counts{};
    // Counted one recording at a time so that no pair spans two of them. With 3 and 2 words the
    // ranges are [0, 3) and [3, 5), and word 3 is not counted as following word 2.
    for (const corpus::source& s : pool.sources) {
        const auto from = pool.words.begin() + static_cast<std::ptrdiff_t>(s.first_word);
        const auto own = follow_counts({from, from + static_cast<std::ptrdiff_t>(s.word_count)});
        for (std::size_t c = 0; c < counts.size(); ++c) {
            for (std::size_t d = 0; d < counts.size(); ++d) {
                counts[c][d] += own[c][d];
            }
        }
    }
    // Replaces each class's row with the sums over the recordings. Zero counts are left out, so a
    // class that nothing follows gets an empty object.
    for (int c = 0; c < record.classes->count; ++c) {
        json row = json::object();
        for (int d = 0; d < record.classes->count; ++d) {
            if (const int n = counts[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)]; n > 0) {
                row[std::string(1, class_letter(d))] = n;
            }
        }
        doc["grammar"]["counts"][std::string(1, class_letter(c))] = row;
    }
    // A reference into `doc`, so the sources land in the document itself. Silences carry -1 and
    // get no `source`.
    json& pieces = doc["output"]["pieces"];
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (source_of[k] >= 0) {
            pieces[k]["source"] = source_of[k];
        }
    }
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace

// A recording's words lie together in the pool, so a range cuts them out: first word 3 and count 2
// give words 3 and 4. Pauses are picked by their source instead, and keep the pool's order.
analysis_record analysis_record_of(const corpus& pool, std::size_t s) {
    analysis_record a;
    const corpus::source& source = pool.sources[s];
    a.name = source.name;
    a.pairs = source.pairs;
    const auto first = static_cast<std::ptrdiff_t>(source.first_word);
    const auto last = first + static_cast<std::ptrdiff_t>(source.word_count);
    a.words.assign(pool.words.begin() + first, pool.words.begin() + last);
    // Edges, texts and confidences may be absent from the pool; offsetting into an empty vector
    // would run past its end.
    if (!pool.edges.empty()) {
        a.edges.assign(pool.edges.begin() + first, pool.edges.begin() + last);
    }
    if (!pool.word_texts.empty()) {
        a.word_texts.assign(pool.word_texts.begin() + first, pool.word_texts.begin() + last);
    }
    if (!pool.word_confidences.empty()) {
        a.word_confidences.assign(pool.word_confidences.begin() + first,
                                  pool.word_confidences.begin() + last);
    }
    for (std::size_t k = 0; k < pool.pauses.size(); ++k) {
        if (pool.pause_source[k] == static_cast<int>(s)) {
            a.pauses.push_back(pool.pauses[k]);
        }
    }
    return a;
}

// Only the last extension counts: out/take.a.txt with 1 gives out/take.a-1.txt, and a name without
// an extension just ends in the number.
std::string numbered_name(const std::string& name, std::size_t source) {
    const std::filesystem::path path(name);
    const std::string numbered =
        path.stem().string() + "-" + std::to_string(source) + path.extension().string();
    return (path.parent_path() / numbered).string();
}

std::vector<record_file> make_corpus_records(const corpus& pool, const generated_output& made,
                                             const run_request& request,
                                             const std::vector<std::string>* warnings) {
    std::vector<record_file> files;
    if (request.json_name.empty() && request.labels_name.empty() && request.output_labels_name.empty() &&
        request.report_name.empty()) {
        return files;
    }
    std::vector<std::string> sources;
    std::vector<int> source_of;
    const analysis_record pooled = pooled_analysis(pool, made, request);
    const generation_log& log = made.log;
    // One entry per piece, silences included, to keep the lists in step with the log: a silence
    // has an empty name and -1.
    for (const output_piece& p : log.pieces) {
        sources.push_back(p.is_silence ? std::string()
                                       : pool.sources[static_cast<std::size_t>(p.source)].name);
        source_of.push_back(p.is_silence ? -1 : p.source);
    }
    const std::vector<std::string> said = texts_of_pieces(pool.word_texts, log.pieces);
    std::vector<std::string> hrefs;
    for (const std::string& name : sources) {
        hrefs.push_back(name.empty() ? "" : audio_href(name, request.report_name));
    }
    // Holds pointers to the locals above, so every text must be made from it before this function
    // returns.
    const run_record record{.analysis = pooled,
                            .request = request,
                            .classes = &made.classes,
                            .log = &log,
                            .output_pairs = made.output.length,
                            .piece_texts = &said,
                            .piece_sources = &sources,
                            .piece_hrefs = &hrefs,
                            .warnings = warnings,
                            .said = request.say.text.empty() ? nullptr : &made.said};
    if (!request.json_name.empty()) {
        files.push_back({request.json_name, corpus_json(pool, record, source_of)});
    }
    if (!request.labels_name.empty()) {
        for (std::size_t s = 0; s < pool.sources.size(); ++s) {
            const analysis_record own = analysis_record_of(pool, s);
            files.push_back(
                {numbered_name(request.labels_name, s), input_labels({.analysis = own, .request = request})});
        }
    }
    if (!request.output_labels_name.empty()) {
        files.push_back({request.output_labels_name, output_labels(record)});
    }
    if (!request.report_name.empty()) {
        // Each lane's waveform needs its recording, read again here one at a time.
        std::vector<std::string> lanes;
        // `own.audio` points at a local that ends with each turn of the loop. The lane is kept as
        // text, so only one recording's audio is held at a time.
        for (std::size_t s = 0; s < pool.sources.size(); ++s) {
            analysis_record own = analysis_record_of(pool, s);
            sample audio;
            read_recording_pairs(own.name, audio);
            own.audio = &audio;
            lanes.push_back(recording_lane({.analysis = own, .request = request}, s,
                                           audio_href(own.name, request.report_name)));
        }
        files.push_back({request.report_name, html_corpus_report(record, lanes)});
    }
    return files;
}

} // namespace yammo
