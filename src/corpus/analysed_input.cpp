#include "corpus/analysed_input.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <utility>

#include "analysis/segmentation.h"
#include "audio/source.h"
#include "run.h"

namespace yammo {

namespace {

int narrowed(std::int64_t position) {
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
        if (k < in.edges.size()) {
            word.cut = analysed_stretch{in.edges[k].start, in.edges[k].end};
        }
        if (k < in.voiced.size()) {
            word.voiced = in.voiced[k];
        }
        if (k < in.word_texts.size()) {
            word.text = in.word_texts[k];
        }
    }
    for (const werd& p : in.pauses) {
        a.pauses.push_back({p.get_start(), p.get_end()});
    }
    if (in.tone.length > 0) {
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
    in.pairs = narrowed(a.pairs);
    for (analysed_word& w : a.words) {
        in.words.emplace_back(narrowed(w.start), narrowed(w.end), w.freq, w.word_class);
        if (w.cut) {
            in.edges.push_back({narrowed(w.cut->start), narrowed(w.cut->end)});
        }
        if (w.voiced) {
            in.voiced.push_back(*w.voiced);
        }
        if (w.text) {
            in.word_texts.push_back(std::move(*w.text));
        }
    }
    for (const analysed_stretch& p : a.pauses) {
        in.pauses.emplace_back(narrowed(p.start), narrowed(p.end), 0.0F);
    }
    if (a.tone) {
        in.tone = {narrowed(a.tone->start), narrowed(a.tone->end - a.tone->start + 1)};
    }
    in.found = a.found;
    in.warnings = std::move(a.warnings);
    return in;
}

analysed_input analyse_input(const std::string& name, const run_request& request) {
    analysed_input result;
    result.name = name;
    std::ostringstream warnings;
    run_objects run;
    {
        const source_info file = read_recording_pairs(name, run.input);
        for (const std::string& warning : file.warnings) {
            warnings << "yammo: warning: " << warning << '\n';
        }
        result.file_sample_rate = file.sample_rate;
        result.file_channels = file.channels;
    }
    run_request own = request;
    own.input_name = name;
    own.live_progress = false; // one counter for the whole corpus
    std::ostream quiet(nullptr);
    analyse_recording(run, own, quiet);
    run.found = what_was_found(run, own);
    warn_of_degenerate_analysis(run.found, name, warnings);
    find_cut_edges(run, own);
    if (request.room_tone) {
        result.tone = find_room_tone(run.input);
    }
    result.pairs = run.input.getLength();
    result.words = std::move(run.words);
    // The analysis leaves its pauses sorted by length; the corpus sorts them all together, from time order.
    result.pauses = std::move(run.pauses);
    std::sort(result.pauses.begin(), result.pauses.end(),
              [](const werd& a, const werd& b) { return a.get_start() < b.get_start(); });
    result.edges = std::move(run.edges);
    result.voiced = std::move(run.voiced);
    result.word_texts = std::move(run.word_texts);
    result.found = run.found;
    result.warnings = warnings.str();
    return result;
}

} // namespace yammo
