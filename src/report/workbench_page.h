#pragma once

#include <optional>
#include <string>
#include <vector>

namespace yammo {

// What the workbench's panel shows: the settings in use, as their options would give them.
struct workbench_controls {
    std::string input;
    bool automatic = true; // -t auto; otherwise `threshold`
    int threshold = 1500;
    int pad_ms = 0;
    std::optional<int> min_word_ms; // unset: the threshold's default
    std::optional<int> max_word_ms;
    int classes = 6;
    bool word_grammar = false; // --grammar words
    bool recognised = false;   // --recognise, without which the words' grammar cannot be walked
    unsigned seed = 0;
    std::vector<std::string> saved_names; // what a save writes
};

// The workbench's page: a panel of the settings above the current run's report (`report?token=`),
// with the output's player; a change sends the settings to the server, which runs again, and the report
// is drawn anew. Self-contained: its script and style are in the page, and every request carries `token`.
std::string workbench_page(const workbench_controls& c, const std::string& token);

} // namespace yammo
