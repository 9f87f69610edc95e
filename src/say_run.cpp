/*
 * Plans the speaking of a text with the pool's recognised words and leaves the plan, the log and
 * the stretches in `made`. The text's sentences are matched to candidate takes, the takes are
 * measured at their edges, and plan_said plans from them and from how the classes follow each
 * other. When made.stretches is null on entry the files are read twice, first for the edges of the
 * candidates, then for the stretches the finished plan splices; otherwise the reader already there
 * serves both steps.
 */
#include "say_run.h"

#include <memory>
#include <ostream>

#include "corpus/stretches.h"
#include "error.h"
#include "run_checks.h"
#include "synthesis/missing_words.h"
#include "synthesis/say.h"
#include "synthesis/take_features.h"

namespace yammo {

namespace {

std::unique_ptr<stretch_reader> read_from_files(const corpus& pool, const std::vector<source_stretch>& wanted,
                                                int jobs) {
    // Listed in the pool's order, because the source number in each wanted stretch is a position
    // in pool.sources.
    std::vector<stretch_source> sources;
    for (const corpus::source& s : pool.sources) {
        sources.push_back({s.name, s.pairs});
    }
    return std::make_unique<drawn_stretches>(sources, wanted, jobs);
}

} // namespace

void say_from_pool(const corpus& pool, const run_request& request, generated_output& made,
                   run_observer& observer) {
    std::ostream& out = observer.transcript();
    const bool several = pool.sources.size() > 1;
    const std::string recording = several ? "the recordings" : "the recording";
    if (pool.word_texts.empty()) {
        throw yammo_error("", "--say speaks the recognised words, and " + recording +
                                  (several ? " hold" : " holds") + " none: analyse with --recognise");
    }
    // Noted at the start because made.stretches is filled at the end, and both readings from the
    // files depend on this one answer.
    const bool drawn = made.stretches == nullptr;
    prepare_generation(pool, request, made, out);
    const std::vector<said_sentence> sentences = sentences_of_text(request.say.text);
    if (sentences.empty()) {
        throw yammo_error("", "--say: the text has no word to say");
    }
    const say_pool view{pool.words, pool.word_source, pool.word_texts,  pool.word_confidences,
                        pool.edges, pool.pauses,      pool.pause_source};
    said_takes takes = takes_to_say(view, sentences);
    if (takes.takes.empty()) {
        throw yammo_error("", recording + (several ? " never say" : " never says") + " a word of the text");
    }
    // Without strict, missing words do not stop the run: they stay in `takes`, which goes on to
    // plan_said.
    if (request.say.strict && !takes.missing.empty()) {
        std::string listed;
        for (const std::string& word : takes.missing) {
            listed += (listed.empty() ? "" : ", ") + word;
        }
        throw yammo_error("", recording + (several ? " never say: " : " never says: ") + listed);
    }
    // The takes are measured where they join, read from the files when the recordings are not in memory.
    std::unique_ptr<stretch_reader> edges;
    const stretch_reader* reader = made.stretches.get();
    if (drawn) {
        std::vector<source_stretch> wanted;
        for (const take& t : takes.takes) {
            for (const take_edge& e : edges_of(t)) {
                wanted.push_back({e.source, e.from, e.count});
            }
        }
        // Owned by `edges`, declared outside this block, since `reader` is used again by the
        // spelling context during planning.
        edges = read_from_files(pool, wanted, request.jobs);
        reader = edges.get();
    }
    {
        const std::unique_ptr<step_counter> counter = observer.progress("measuring", request.live_progress);
        out << "measuring " << takes.takes.size() << " takes where they join..." << std::flush;
        measure_takes(*reader, takes.takes);
        out << "done.\n";
    }
    std::vector<char> classes;
    std::vector<bool> breaks;
    for (std::size_t k = 0; k < pool.words.size(); ++k) {
        classes.push_back(pool.words[k].get_word_class());
        // True at the first word of each recording after the first, where the word before it in
        // the pool was not spoken before it: sources 0, 0, 1, 1 give false, false, true, false.
        breaks.push_back(k > 0 && pool.word_source[k] != pool.word_source[k - 1]);
    }
    const class_follows follows = class_follows_of(classes, breaks, request.classes.count);
    // The plan and the log start empty, and the fade is set before plan_said gets the output.
    made.output = {};
    made.output.fade_pairs = request.fade_pairs;
    made.log = {};
    spelling_context spelling{.recordings = made.stretches != nullptr ? made.stretches.get() : reader,
                              .sources = static_cast<int>(pool.sources.size()),
                              .files = {},
                              .model_dir = request.model_dir,
                              .jobs = request.jobs,
                              .heard = phones_to_hear()};
    for (const corpus::source& s : pool.sources) {
        spelling.files.push_back(s.name);
    }
    made.said = plan_said(view, sentences, takes, follows, made.output, made.log, spelling,
                          observer.as_warn_fn(), out);
    // Refused here, an output too long costs no second reading of the files.
    check_output_fits(made.output, request);
    if (drawn) {
        std::vector<source_stretch> wanted;
        for (const output_plan::splice& piece : made.output.splices) {
            // A silence has no recording to read from, and an empty piece has nothing to read.
            if (!piece.silence && piece.count > 0) {
                wanted.push_back({piece.source, piece.from, piece.count});
            }
        }
        // The renderer reads the room tone through the same reader as the words, so its stretch
        // has to be among those wanted.
        if (made.tone.length > 0) {
            wanted.push_back({made.tone_source, made.tone.start, made.tone.length});
        }
        made.stretches = read_from_files(pool, wanted, request.jobs);
    }
}

} // namespace yammo
