/*
 * Merges the analyses of several recordings into one pool and sums that pool up in figures. Words
 * and pauses are copied recording by recording, each tagged with the index of its source, and keep
 * the positions they had there. Only when the pool is complete are pauses sorted and words
 * classed, so both steps see all the recordings together. The findings are then worked out from
 * the classed pool, with levels taken from the sources.
 */
#include "corpus/corpus.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "analysis/segmentation.h"
#include "request/run_request.h"

namespace yammo {

corpus pool_inputs(std::vector<analysed_input>&& inputs, const class_setting& classes, std::ostream& out) {
    corpus c;
    std::vector<werd> tagged_pauses; // each starts at its place in the pool, and is as long as its pause
    std::vector<std::pair<int, werd>> pooled_pauses;
    for (std::size_t s = 0; s < inputs.size(); ++s) {
        analysed_input& in = inputs[s];
        const int source = static_cast<int>(s);
        // Must come before this recording's words are added: the pool's size now is its
        // first_word. After a recording of 3 words, the next one gets first_word 3.
        c.sources.push_back({in.name, in.file_sample_rate, in.file_channels, in.pairs, in.tone, in.found,
                             c.words.size(), in.words.size()});
        for (std::size_t k = 0; k < in.words.size(); ++k) {
            c.words.push_back(in.words[k]);
            c.word_source.push_back(source);
            if (!in.edges.empty()) {
                c.edges.push_back(in.edges[k]);
            }
            if (!in.voiced.empty()) {
                c.voiced.push_back(in.voiced[k]);
            }
            if (!in.word_texts.empty()) {
                c.word_texts.push_back(in.word_texts[k]);
            }
            if (!in.word_confidences.empty()) {
                c.word_confidences.push_back(in.word_confidences[k]);
            }
        }
        for (const werd& p : in.pauses) {
            const auto at = static_cast<int>(pooled_pauses.size());
            // The start carries the index into pooled_pauses through the sort: the third pause,
            // 500 long, becomes 2 to 502.
            tagged_pauses.emplace_back(at, at + p.get_length(), 0.0F);
            pooled_pauses.emplace_back(source, p);
        }
        in.words.clear();
        in.pauses.clear();
    }
    // Sorted by length as one recording's pauses are, so that a corpus of one draws the same pauses.
    sort_pauses(tagged_pauses, c.enough_pauses, out);
    assign_classes(c.words, classes, c.voiced, &c.class_from);
    print_class_sequence(c.words, out);
    for (const werd& t : tagged_pauses) {
        // The start leads back to the real pause and its source, so both lists stay in step
        // whatever order the sort left.
        const auto& [source, p] = pooled_pauses[static_cast<std::size_t>(t.get_start())];
        c.pauses.push_back(p);
        c.pause_source.push_back(source);
    }
    return c;
}

namespace {

double mean_seconds(const std::vector<werd>& records) {
    std::int64_t total = 0;
    for (const werd& r : records) {
        total += r.get_end() - r.get_start();
    }
    return records.empty() ? 0 : seconds_of(total) / static_cast<double>(records.size());
}

} // namespace

std::vector<std::string> source_names(const corpus& c) {
    std::vector<std::string> names;
    for (const corpus::source& s : c.sources) {
        names.push_back(s.name);
    }
    return names;
}

findings pooled_findings(const corpus& c, const run_request& request) {
    findings f;
    // Needs at least one source, since front() of an empty list is undefined.
    const findings& first = c.sources.front().found;
    f.words = c.words.size();
    f.pauses = c.pauses.size();
    f.mean_word_seconds = mean_seconds(c.words);
    f.mean_pause_seconds = mean_seconds(c.pauses);
    f.threshold = request.threshold;
    f.bound = first.bound;
    f.measured = first.measured;
    if (!c.words.empty()) {
        f.bands = find_bands(c.words, request.classes, c.voiced);
    }
    f.class_sizes = class_sizes_of(c.words);
    // A fixed threshold to try must stand above every recording's floor.
    for (const corpus::source& s : c.sources) {
        f.loudest = std::max(f.loudest, s.found.loudest);
        f.noise_floor = std::max(f.noise_floor, s.found.noise_floor);
    }
    f.min_word_seconds = shortest_word_ms(request) / 1000.0;
    f.pauses_asked = request.use_pauses;
    f.enough_pauses = c.enough_pauses;
    f.recognised = request.recognise;
    // True only by F0 with words in the pool and not one voiced; an empty pool does not count.
    f.none_voiced = request.pitch == pitch_measure::f0 && !c.words.empty() &&
                    std::find(c.voiced.begin(), c.voiced.end(), true) == c.voiced.end();
    return f;
}

} // namespace yammo
