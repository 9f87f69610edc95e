#include "report/cuts.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/output_format.h"
#include "audio/wav_writer.h"
#include "error.h"
#include "platform/safe_file.h"

namespace yammo {

namespace {

struct cut {
    int start;
    int end;
    bool is_word;
    char word_class;
    float frequency;
};

// A number as the JSON record writes it, so that the index and the JSON agree to the digit.
std::string number(double v) {
    return nlohmann::json(v).dump();
}

void write_cut(const sample& input, const cut& c, output_format format, const std::string& path) {
    const auto n = static_cast<std::size_t>(c.end - c.start + 1);
    const sample::value* left = input.left_values() + c.start;
    const sample::value* right = input.right_values() + c.start;
    if (format == output_format::wav) {
        wav_writer file(path, static_cast<std::int64_t>(n));
        file.take(left, right, n);
        file.commit();
        return;
    }
    compressed_encoder encoder(format, path);
    encoder.take(left, right, n);
    write_file_safely(path, encoder.finish());
}

} // namespace

void make_cut_folder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
        throw yammo_error(folder, "is not a folder; --split needs one, or a name for a new one");
    }
    if (!fs::create_directories(folder, ec) && ec) {
        throw yammo_error(folder, "cannot make the folder: " + ec.message());
    }
}

void write_cuts(const run_record& record) {
    namespace fs = std::filesystem;
    const run_objects& run = record.run;
    const std::string& folder = record.request.split_dir;
    make_cut_folder(folder);
    std::vector<cut> cuts;
    for (std::size_t k = 0; k < run.words.size(); ++k) {
        const word_edge e = cut_of(run.words, run.edges, k);
        cuts.push_back({e.start, e.end, true, run.words[k].get_word_class(), run.words[k].get_freq()});
    }
    for (const werd& p : run.pauses) {
        cuts.push_back({p.get_start(), p.get_end(), false, ' ', 0.0F});
    }
    std::stable_sort(cuts.begin(), cuts.end(), [](const cut& a, const cut& b) { return a.start < b.start; });

    const int width = std::max(4, static_cast<int>(std::to_string(cuts.size()).size()));
    const std::string extension = format_name(record.request.split_format);
    const std::string index_path = (fs::path(folder) / "index.csv").string();
    std::string index = "file,kind,class,start_s,end_s,frequency_hz\n";
    try {
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            const cut& c = cuts[k];
            if (c.start < 0 || c.end < c.start || c.end >= run.input.getLength()) {
                continue; // no pairs of the recording to cut
            }
            char start[32];
            std::snprintf(start, sizeof start, "%.3f", static_cast<double>(c.start) / SAMPLE_RATE);
            const std::string kind = c.is_word ? std::string(1, c.word_class) : "pause";
            std::string number_text = std::to_string(k + 1);
            number_text.insert(
                0, static_cast<std::size_t>(width) - std::min<std::size_t>(width, number_text.size()), '0');
            const std::string name = number_text + "-" + kind + "-" + start + "." + extension;
            write_cut(run.input, c, record.request.split_format, (fs::path(folder) / name).string());
            index += name + (c.is_word ? ",word," + kind : ",pause,") + "," +
                     number(static_cast<double>(c.start) / SAMPLE_RATE) + "," +
                     number(static_cast<double>(c.end) / SAMPLE_RATE) + "," +
                     (c.is_word ? number(c.frequency) : "") + "\n";
        }
    } catch (const yammo_error&) {
        // The index says how far the run got; the first failure is the one to report.
        try {
            write_file_safely(index_path, index);
        } catch (const yammo_error&) {
        }
        throw;
    }
    write_file_safely(index_path, index);
}

} // namespace yammo
