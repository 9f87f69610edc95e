#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/werd.h"
#include "synthesis/draws.h"

namespace yammo {

// How the grammar remembers: the successors of each run of the last `order` classes, and whether one
// is drawn as often as it followed in the recording rather than evenly.
struct chain_setting {
    int order = 1;
    bool weighted = false;
    bool plain() const { return order == 1 && !weighted; }
};
constexpr int highest_order = 4;

// For every run of 1 to `order` classes in the recording, what followed it and how often, in
// alphabetical order with the end marker (after the runs a sentence of the recording ends with) last.
struct chain {
    int order = 1;
    bool weighted = false;
    std::map<std::string, std::vector<std::pair<char, int>>> followers;
};

// Needs at least one word. A sentence ends after the last word, and before every gap between two words
// of at least `pause_pairs` (0: none); the class after such a gap still counts as following.
void build_chain(const std::vector<werd>& words, const chain_setting& setting, chain& c, int pause_pairs = 0);

// A sentence from `first` on, until the end marker is drawn (which is left out), or, past `most_words`
// classes (0: never), until it reaches a class that ended a sentence of the recording. Each successor
// is drawn from those of the sentence's last `order` classes; a run never seen is looked up without its
// oldest class, as the sentence's own start is.
void walk_chain(const chain& c, char first, std::vector<char>& sentence, const draw_fn& draw,
                int most_words = 0);

} // namespace yammo
