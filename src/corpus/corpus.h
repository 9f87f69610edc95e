#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/pitch_classes.h"
#include "corpus/analysed_input.h"

namespace yammo {

// Several recordings as one: every word and pause of each, with the recording it lies in, in one set of
// class bands and one pool to draw from. Positions stay each recording's own.
//
//     corpus c = pool_inputs(std::move(analysed), request.classes, out);
//     c.words[k] lies in c.sources[c.word_source[k]], at its own positions
struct corpus {
    struct source {
        std::string name;
        int file_sample_rate = 0;
        int file_channels = 0;
        int pairs = 0;
        room_tone tone;
        findings found;
        std::size_t first_word = 0; // its words are words[first_word, first_word + word_count)
        std::size_t word_count = 0;
    };
    std::vector<source> sources;
    std::vector<werd> words; // recording after recording, each in time order, classed together
    std::vector<int> word_source;
    std::vector<word_edge> edges;        // where each word is cut, when widened; empty: at its record
    std::vector<bool> voiced;            // by F0 only
    std::vector<int> class_from;         // by F0 only: the word an unvoiced one took its class from
    std::vector<std::string> word_texts; // by the recogniser only
    std::vector<werd> pauses;            // all of them, sorted by length as one recording's are
    std::vector<int> pause_source;
    // By the recogniser, when it said how surely.
    std::vector<double> word_confidences;
    bool enough_pauses = false;
};

// Pools the analysed recordings, in their order, and gives every word its class from the bands of all
// the words; prints what the pooling does, as a single recording's analysis does.
corpus pool_inputs(std::vector<analysed_input>&& inputs, const class_setting& classes, std::ostream& out);

// The recordings' names, in their order.
std::vector<std::string> source_names(const corpus& c);

// What the analysis of all the recordings found, in figures: the words and pauses of all, their class
// bounds, the first recording's levels and bound, and (for what to try) the loudest value and highest
// noise floor of any.
findings pooled_findings(const corpus& c, const run_request& request);

} // namespace yammo
