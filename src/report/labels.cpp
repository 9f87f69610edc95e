#include "report/labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "report/cut_list.h"

namespace yammo {

namespace {

// A label is the rest of its line, so a tab or a line break in it (a recording's name may hold any)
// would make another field or another label: each control character becomes a space. The name stays
// readable, and the JSON keeps it as it is.
std::string one_line(std::string label) {
    std::replace_if(
        label.begin(), label.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, ' ');
    return label;
}

std::string line(std::int64_t start, std::int64_t end, const std::string& label) {
    char times[64];
    std::snprintf(times, sizeof times, "%.6f\t%.6f\t", seconds_of(start), seconds_of(end));
    return times + one_line(label) + "\n";
}

// A recognised word is labelled with what it says and how surely, any other with its frequency.
std::string word_label(const cut& c) {
    std::string label = std::string(1, c.word_class) + " " +
                        (c.text.empty() ? std::to_string(std::lround(c.frequency)) + " Hz" : c.text);
    if (c.confidence) {
        char sure[32];
        std::snprintf(sure, sizeof sure, " (%.2f)", *c.confidence);
        label += sure;
    }
    return label;
}

} // namespace

std::string input_labels(const run_record& record) {
    std::string text;
    for (const cut& c : cut_list(record.analysis)) {
        text += line(c.start, c.end, c.is_word ? word_label(c) : "pause");
    }
    return text;
}

std::string output_labels(const run_record& record) {
    std::string text;
    const std::vector<output_piece>& pieces = pieces_of(record);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const output_piece& p = pieces[k];
        if (p.is_silence) {
            text += line(p.output_start, p.output_start + p.length, "silence");
            continue;
        }
        char from[64];
        std::snprintf(from, sizeof from, " %.3f-%.3f s", seconds_of(p.input_start), seconds_of(p.input_end));
        const std::string source = record.piece_sources != nullptr ? " " + (*record.piece_sources)[k] : "";
        const std::string said = piece_said(record, k);
        text += line(p.output_start, p.output_start + p.length,
                     (p.is_word ? std::string(1, p.word_class) : std::string("pause")) +
                         (said.empty() ? "" : " " + said) + " from" + source + from);
    }
    return text;
}

} // namespace yammo
