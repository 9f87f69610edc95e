/*
 * Builds the JSON, label and report texts for a run over several recordings and returns them with
 * their file names. The pooled run is first recast as a single run's objects, with each output
 * piece mapped back to its recording, so that the writers for a single run can be used again. The
 * JSON is then patched where a pool differs from one recording. The input labels and the report's
 * lanes work from views that hold one recording's words and pauses each.
 */
#include "report/corpus_records.h"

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

// The pool as one run's objects, positions in each recording's own, and the pieces where they came
// from; `sources` gets each piece's recording, and `source_of` its index (-1 for silence).
run_objects pooled_view(const corpus& pool, const corpus_output& made, const run_request& request,
                        std::vector<std::string>& sources, std::vector<int>& source_of) {
    run_objects view;
    view.words = pool.words;
    view.edges = pool.edges;
    view.pauses = pool.pauses;
    view.voiced = pool.voiced;
    view.class_from = pool.class_from;
    view.word_texts = pool.word_texts;
    view.enough_pauses = pool.enough_pauses;
    view.classes = made.run.classes;
    // The pieces are rewritten in this copy only. Those in made.run keep their joined positions,
    // which corpus_json still needs for their texts.
    view.log = made.run.log;
    view.output.length = made.run.output.length; // the records read the length, never the splices
    for (output_piece& p : view.log.pieces) {
        // Silence still adds an entry to both lists, because they are indexed by the piece's
        // number.
        if (p.is_silence) {
            sources.emplace_back();
            source_of.push_back(-1);
            continue;
        }
        const origin start = origin_of(made.stretches, p.input_start);
        // The end must be worked out first, since it needs the old start for the length. A piece
        // from 5000 to 5999 whose start maps to 200 ends at 200 + 999 = 1199.
        p.input_end = start.position + (p.input_end - p.input_start);
        p.input_start = start.position;
        sources.push_back(pool.sources[static_cast<std::size_t>(start.source)].name);
        source_of.push_back(start.source);
    }
    if (made.run.tone.length > 0) {
        view.tone = {origin_of(made.stretches, made.run.tone.start).position, made.run.tone.length};
    }
    view.found = pooled_findings(pool, request);
    return view;
}

std::string corpus_json(const corpus& pool, const corpus_output& made, const run_record& record,
                        const std::vector<int>& source_of) {
    // Parses the single run's document back so that its sections can be reused and corrected,
    // instead of being written a second time here.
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
    // "input" describes one recording and gives way to "inputs"; the other sections keep their
    // order after it.
    for (const auto& [key, value] : single.items()) {
        if (key != "input") {
            doc[key] = value;
        }
    }
    // The index fits because the view took over the pool's words and pauses in order and
    // analysis_json writes one entry for each.
    for (std::size_t k = 0; k < pool.words.size(); ++k) {
        doc["words"][k]["source"] = pool.word_source[k];
    }
    for (std::size_t k = 0; k < pool.pauses.size(); ++k) {
        doc["pauses"][k]["source"] = pool.pause_source[k];
    }
    // How often each class follows each within a recording, as the grammar counts them.
    std::array<std::array<int, max_class_count>, max_class_count> counts{};
    // Counting the pool as one list would also pair the last word of a recording with the first of
    // the next. Recordings of 3 and 2 words have 2 + 1 = 3 pairs, not 4. These rows replace the
    // ones analysis_json counted over the whole pool.
    for (const corpus::source& s : pool.sources) {
        // A recording's words lie side by side in the pool, so its first word and its count are
        // enough to cut them out.
        const auto from = pool.words.begin() + static_cast<std::ptrdiff_t>(s.first_word);
        const auto own = follow_counts({from, from + static_cast<std::ptrdiff_t>(s.word_count)});
        for (std::size_t c = 0; c < counts.size(); ++c) {
            for (std::size_t d = 0; d < counts.size(); ++d) {
                counts[c][d] += own[c][d];
            }
        }
    }
    for (int c = 0; c < made.run.classes.count; ++c) {
        json row = json::object();
        for (int d = 0; d < made.run.classes.count; ++d) {
            if (const int n = counts[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)]; n > 0) {
                row[std::string(1, class_letter(d))] = n;
            }
        }
        doc["grammar"]["counts"][std::string(1, class_letter(c))] = row;
    }
    json& pieces = doc["output"]["pieces"];
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        // Silence carries -1 and gets no "source" key.
        if (source_of[k] >= 0) {
            pieces[k]["source"] = source_of[k];
        }
        if (record.request.recognise) {
            pieces[k]["text"] = valid_utf8(piece_text(made.run, made.run.log.pieces[k]));
        }
    }
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace

// Fills in only the words, their edges and texts, and the pauses; the rest keeps its defaults, and
// a caller that needs the audio must read it into `input`. The words are numbered from 0 within
// the recording.
run_objects recording_view(const corpus& pool, std::size_t s) {
    run_objects view;
    const corpus::source& source = pool.sources[s];
    const auto first = static_cast<std::ptrdiff_t>(source.first_word);
    const auto last = first + static_cast<std::ptrdiff_t>(source.word_count);
    view.words.assign(pool.words.begin() + first, pool.words.begin() + last);
    // Edges and texts may be empty for the whole pool, and slicing an empty list at this
    // recording's offsets would run past its end.
    if (!pool.edges.empty()) {
        view.edges.assign(pool.edges.begin() + first, pool.edges.begin() + last);
    }
    if (!pool.word_texts.empty()) {
        view.word_texts.assign(pool.word_texts.begin() + first, pool.word_texts.begin() + last);
    }
    // Pauses have no first index and count as the words do, so they are picked by their source,
    // which keeps their order.
    for (std::size_t k = 0; k < pool.pauses.size(); ++k) {
        if (pool.pause_source[k] == static_cast<int>(s)) {
            view.pauses.push_back(pool.pauses[k]);
        }
    }
    return view;
}

// The number goes before the extension: "out/labels.txt" with source 2 becomes "out/labels-2.txt",
// and a name without an extension just ends in the number.
std::string numbered_name(const std::string& name, std::size_t source) {
    const std::filesystem::path path(name);
    const std::string numbered =
        path.stem().string() + "-" + std::to_string(source) + path.extension().string();
    return (path.parent_path() / numbered).string();
}

std::vector<record_file> make_corpus_records(const corpus& pool, const corpus_output& made,
                                             const run_request& request) {
    std::vector<record_file> files;
    // With no record asked for, the pooled view is never built.
    if (request.json_name.empty() && request.labels_name.empty() && request.output_labels_name.empty() &&
        request.report_name.empty()) {
        return files;
    }
    std::vector<std::string> sources;
    std::vector<int> source_of;
    const run_objects view = pooled_view(pool, made, request, sources, source_of);
    std::vector<std::string> hrefs;
    // A silent piece has no recording to link to, but its empty entry keeps the links in step with
    // the pieces.
    for (const std::string& name : sources) {
        hrefs.push_back(name.empty() ? "" : audio_href(name, request.report_name));
    }
    // The record points at `sources` and `hrefs`, so both must be complete by now and outlive its
    // uses below.
    const run_record record{view, request, 0, 0, &sources, &hrefs};
    if (!request.json_name.empty()) {
        files.push_back({request.json_name, corpus_json(pool, made, record, source_of)});
    }
    if (!request.labels_name.empty()) {
        for (std::size_t s = 0; s < pool.sources.size(); ++s) {
            const run_objects own = recording_view(pool, s);
            files.push_back({numbered_name(request.labels_name, s), input_labels({own, request})});
        }
    }
    if (!request.output_labels_name.empty()) {
        files.push_back({request.output_labels_name, output_labels(record)});
    }
    if (!request.report_name.empty()) {
        // Each lane's waveform needs its recording, read again here one at a time.
        std::vector<std::string> lanes;
        for (std::size_t s = 0; s < pool.sources.size(); ++s) {
            // Declared inside the loop, so one recording's audio is released before the next is
            // read.
            run_objects own = recording_view(pool, s);
            read_recording_pairs(pool.sources[s].name, own.input);
            // The lane's request is a copy that names this recording as its input; the shared
            // request stays unchanged.
            run_request named = request;
            named.input_name = pool.sources[s].name;
            lanes.push_back(
                recording_lane({own, named}, s, audio_href(named.input_name, request.report_name)));
        }
        files.push_back({request.report_name, html_corpus_report(record, lanes)});
    }
    return files;
}

} // namespace yammo
