#include "report/run_record.h"

#include <algorithm>
#include <filesystem>

#include "platform/safe_file.h"
#include "report/analysis_json.h"
#include "report/html_report.h"
#include "report/labels.h"

namespace yammo {

std::string word_text(const run_objects& run, std::size_t k) {
    return k < run.word_texts.size() ? run.word_texts[k] : std::string();
}

std::string piece_text(const run_objects& run, const output_piece& piece) {
    if (!piece.is_word || piece.is_silence || run.word_texts.empty()) {
        return "";
    }
    // The words lie in input order, and a piece keeps its word's start.
    const auto at = std::lower_bound(run.words.begin(), run.words.end(), piece.input_start,
                                     [](const werd& w, int start) { return w.get_start() < start; });
    return at != run.words.end() && at->get_start() == piece.input_start
               ? word_text(run, static_cast<std::size_t>(at - run.words.begin()))
               : std::string();
}

std::string audio_href(const std::string& input, const std::string& report) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::absolute(fs::path(report), ec).parent_path();
    fs::path relative = fs::relative(fs::absolute(fs::path(input), ec), folder, ec);
    if (ec || relative.empty()) {
        relative = fs::path(input);
    }
    std::string href;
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
        const bool playable = request.input_name != "-" && request.report_name != "-";
        files.push_back(
            {request.report_name,
             html_report(record, playable ? audio_href(request.input_name, request.report_name) : "")});
    }
    return files;
}

void write_records(const std::vector<record_file>& files) {
    for (const record_file& file : files) {
        write_file_safely(file.path, file.content);
    }
}

} // namespace yammo
