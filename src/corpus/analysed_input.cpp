#include "corpus/analysed_input.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "analysis/segmentation.h"
#include "audio/source.h"
#include "run.h"

namespace yammo {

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
