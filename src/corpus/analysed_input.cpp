/*
 * Converts one recording's analysis between the corpus's form, with parallel lists beside the
 * words, and a form where each word carries its own optional parts. Outward, the lists are matched
 * to the words by index; on the way back, the parts present are appended in word order.
 */
#include "corpus/analysed_input.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <utility>

#include "analysis/segmentation.h"
#include "audio/source.h"
#include "request/run_request.h"

namespace yammo {

namespace {

// The cast checks nothing, so a position must already fit an int.
int narrowed_position(std::int64_t position) {
    return static_cast<int>(position);
}

} // namespace

recording_analysis analysis_of(const analysed_input& in) {
    recording_analysis a;
    a.file_sample_rate = in.file_sample_rate;
    a.file_channels = in.file_channels;
    a.pairs = in.pairs;
    for (std::size_t k = 0; k < in.words.size(); ++k) {
        const werd& w = in.words[k];
        analysed_word& word = a.words.emplace_back();
        word.start = w.get_start();
        word.end = w.get_end();
        word.freq = w.get_freq();
        word.word_class = w.get_word_class();
        // A list that is empty or shorter than the words leaves the part unset, which keeps "not
        // found" apart from a real value.
        if (k < in.edges.size()) {
            word.cut = analysed_stretch{in.edges[k].start, in.edges[k].end};
        }
        if (k < in.voiced.size()) {
            word.voiced = in.voiced[k];
        }
        if (k < in.word_texts.size()) {
            word.text = in.word_texts[k];
        }
        if (k < in.word_confidences.size()) {
            word.confidence = in.word_confidences[k];
        }
    }
    for (const werd& p : in.pauses) {
        a.pauses.push_back({p.get_start(), p.get_end()});
    }
    if (in.tone.length > 0) {
        // The end is inclusive: start 100 and length 50 give 149, and input_of adds the 1 back.
        // The sum is made in 64 bits so that it cannot overflow an int.
        a.tone = analysed_stretch{in.tone.start, std::int64_t{in.tone.start} + in.tone.length - 1};
    }
    a.found = in.found;
    a.warnings = in.warnings;
    return a;
}

analysed_input input_of(recording_analysis&& a, std::string name) {
    analysed_input in;
    in.name = std::move(name);
    in.file_sample_rate = a.file_sample_rate;
    in.file_channels = a.file_channels;
    in.pairs = narrowed_position(a.pairs);
    for (analysed_word& w : a.words) {
        in.words.emplace_back(narrowed_position(w.start), narrowed_position(w.end), w.freq, w.word_class);
        // Appended without an index, so a list lines up with the words only when every word has
        // that part or none does.
        if (w.cut) {
            in.edges.push_back({narrowed_position(w.cut->start), narrowed_position(w.cut->end)});
        }
        if (w.voiced) {
            in.voiced.push_back(*w.voiced);
        }
        if (w.text) {
            in.word_texts.push_back(std::move(*w.text));
        }
        if (w.confidence) {
            in.word_confidences.push_back(*w.confidence);
        }
    }
    for (const analysed_stretch& p : a.pauses) {
        // A pause's frequency is not carried over, so it comes back as 0.
        in.pauses.emplace_back(narrowed_position(p.start), narrowed_position(p.end), 0.0F);
    }
    if (a.tone) {
        in.tone = {narrowed_position(a.tone->start), narrowed_position(a.tone->end - a.tone->start + 1)};
    }
    in.found = a.found;
    in.warnings = std::move(a.warnings);
    return in;
}

} // namespace yammo
