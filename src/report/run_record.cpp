/*
 * Turns a finished run into the files its request names, in two steps: `make_records` builds all
 * the contents in memory, then `write_records` puts them on disk. The small lookups give empty
 * results where a text, a confidence or the log is absent, so the writers of the single formats
 * can ask without testing first.
 */
#include "report/run_record.h"

#include <algorithm>
#include <filesystem>

#include "platform/safe_file.h"
#include "report/analysis_json.h"
#include "report/html_report.h"
#include "report/labels.h"
#include "request/run_request.h"

namespace yammo {

std::string word_text(const analysis_record& analysis, std::size_t k) {
    return k < analysis.word_texts.size() ? analysis.word_texts[k] : std::string();
}

std::optional<double> word_confidence(const analysis_record& analysis, std::size_t k) {
    return k < analysis.word_confidences.size() ? std::optional(analysis.word_confidences[k]) : std::nullopt;
}

std::vector<std::string> texts_of_pieces(const std::vector<std::string>& texts,
                                         const std::vector<output_piece>& pieces) {
    // One entry for each piece, pauses included, so that an index into the pieces is also an index
    // here.
    std::vector<std::string> said(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const output_piece& p = pieces[k];
        // The sign is checked before the cast, which would turn a negative index into a huge one.
        // With two texts, word 1 gets the second and word 2 stays empty.
        if (p.is_word && !p.is_silence && p.word >= 0 && static_cast<std::size_t>(p.word) < texts.size()) {
            said[k] = texts[static_cast<std::size_t>(p.word)];
        }
    }
    return said;
}

std::string piece_said(const run_record& record, std::size_t k) {
    return record.piece_texts != nullptr && k < record.piece_texts->size() ? (*record.piece_texts)[k]
                                                                           : std::string();
}

const std::vector<output_piece>& pieces_of(const run_record& record) {
    // Static, because the function returns a reference and a local vector would be gone by then.
    static const std::vector<output_piece> none;
    return record.log != nullptr ? record.log->pieces : none;
}

std::string audio_href(const std::string& input, const std::string& report) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both paths are made absolute first, so they share a base. For the report "out/page.html" and
    // the input "audio/my talk.wav" the result is "../audio/my%20talk.wav".
    const fs::path folder = fs::absolute(fs::path(report), ec).parent_path();
    fs::path relative = fs::relative(fs::absolute(fs::path(input), ec), folder, ec);
    // Some paths have no relative form, for instance on different Windows drives; the input is
    // then used as it was given.
    if (ec || relative.empty()) {
        relative = fs::path(input);
    }
    std::string href;
    // Unsigned, since a negative char would be invalid for `isalnum` and would index outside
    // `hex`.
    for (const unsigned char c : relative.generic_string()) {
        if (std::isalnum(c) != 0 || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            href += static_cast<char>(c);
        } else {
            constexpr char hex[] = "0123456789ABCDEF";
            href += '%';
            href += hex[c >> 4];
            href += hex[c & 15];
        }
    }
    return href;
}

std::vector<record_file> make_records(const run_record& record) {
    const run_request& request = record.request;
    std::vector<record_file> files;
    // An empty name means that record was not asked for.
    if (!request.json_name.empty()) {
        files.push_back({request.json_name, analysis_json(record)});
    }
    if (!request.labels_name.empty()) {
        files.push_back({request.labels_name, input_labels(record)});
    }
    if (!request.output_labels_name.empty()) {
        files.push_back({request.output_labels_name, output_labels(record)});
    }
    if (!request.report_name.empty()) {
        // A recording read from standard input is nowhere the page could play it from.
        const std::string& input = record.analysis.name;
        // A page sent to standard output has no folder to link from, so it too gets an empty href.
        const bool playable = input != "-" && request.report_name != "-";
        files.push_back({request.report_name,
                         html_report(record, playable ? audio_href(input, request.report_name) : "")});
    }
    return files;
}

void write_records(const std::vector<record_file>& files) {
    for (const record_file& file : files) {
        write_file_safely(file.path, file.content);
    }
}

} // namespace yammo
