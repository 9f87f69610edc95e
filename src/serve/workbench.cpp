/*
 * Keeps one recording in memory and turns each request into a finished run over it, published as a
 * view, and rendered as WAV bytes or saved on demand. apply builds a new run_state beside the
 * current one, reusing the analysis when its settings are unchanged, then replaces `current` and
 * `shown`. output_wav and save work from `current`, so they need an apply before them. These three
 * hold `work` throughout and so take turns, while view takes just shown_lock and does not wait for
 * a run to finish.
 */
#include "serve/workbench.h"

#include <cstring>
#include <optional>

#include <malloc.h>
#include <ostream>

#include "analysis/analysis_settings.h"
#include "audio/pair_sink.h"
#include "audio/sample_rate.h"
#include "corpus/corpus.h"
#include "corpus_generation.h"
#include "error.h"
#include "platform/safe_file.h"
#include "report/analysis_json.h"
#include "report/html_report.h"
#include "report/run_record.h"
#include "request/collecting_observer.h"
#include "run.h"
#include "synthesis/room_tone_fill.h"
#include "synthesis/word_levels.h"

#include <nlohmann/json.hpp>

namespace yammo {

// One run's objects, together on the heap: the stretch reader points into `run`.
struct workbench::run_state {
    run_state() = default;
    // Starts from an analysis already made; the request, pool, output and rendered WAV are not
    // carried over.
    explicit run_state(const run_objects& analysed) : run(analysed) {}
    run_request request;
    run_objects run;
    corpus pool;
    // Declared after `run` so that it is destroyed first, while the pairs its stretch reader
    // points to still exist.
    generated_output made;
    std::vector<std::string> analysis_warnings; // kept with the analysis, which a new seed reuses
    std::shared_ptr<const std::string> wav;     // the output rendered, once asked for
};

namespace {

// Lowest byte first, as WAV fields are stored: 44100, which is 0xAC44, in 4 bytes becomes 44 AC 00
// 00.
void put_le(std::string& to, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) {
        to += static_cast<char>((v >> (8 * k)) & 0xFF);
    }
}

// The output as the save would render it before the file's own rate, channels and loudness: the
// words' levels and the room tone when asked, at the pairs' rate.
sample rendered_pairs(const generated_output& made, const run_request& request) {
    sample out;
    // The stages are built from the last to the first, each given the one it passes its pairs to.
    // With both asked for, pairs go from the level stage through the room tone into `out`; a stage
    // not asked for is left out of the chain.
    sample_sink into(out);
    const render_source from = rendered_from(made);
    std::optional<room_tone_fill> fill;
    if (request.room_tone) {
        fill.emplace(from.stretches, from.tone_source, from.tone, into);
    }
    pair_sink& after_level = fill ? static_cast<pair_sink&>(*fill) : into;
    std::optional<level_stage> level;
    if (request.level) {
        level.emplace(from.pieces, word_level_gains(from.stretches, from.pieces), after_level);
    }
    render_output(from.stretches, from.output, level ? static_cast<pair_sink&>(*level) : after_level);
    // The fill is told of the end once the renderer has sent its last pair.
    if (fill) {
        fill->finish();
    }
    return out;
}

} // namespace

std::string wav_bytes(const sample& pairs) {
    // A pair is two 16-bit values, 4 bytes. The sizes are 32-bit fields, so the data and the 36
    // bytes added to it must fit in one. For 1000 pairs the data is 4000 bytes, the RIFF size 4036
    // and the whole 4044, as the RIFF size leaves out its own first 8 bytes.
    const auto data = static_cast<std::uint32_t>(pairs.getLength()) * 4;
    std::string bytes = "RIFF";
    put_le(bytes, 36 + data, 4);
    bytes += "WAVEfmt ";
    // The format chunk's 16 bytes: PCM, channels, pairs a second, bytes a second, bytes a pair and
    // bits a value.
    put_le(bytes, 16, 4);
    put_le(bytes, 1, 2); // PCM
    put_le(bytes, 2, 2);
    put_le(bytes, SAMPLE_RATE, 4);
    put_le(bytes, SAMPLE_RATE * 4, 4);
    put_le(bytes, 4, 2);
    put_le(bytes, 16, 2);
    bytes += "data";
    put_le(bytes, data, 4);
    const std::size_t header = bytes.size();
    bytes.resize(header + data);
    // A rendered output holds all its pairs itself, laid out as a 16-bit stereo WAV file's data is on
    // this little-endian machine.
    if (data > 0) {
        std::memcpy(bytes.data() + header, pairs.pair_values(), data);
    }
    return bytes;
}

workbench::workbench(const run_request& first, std::string input_href, std::string output_href,
                     run_observer& reading)
    : input_path(first.input_name), input_href(std::move(input_href)), output_href(std::move(output_href)) {
    // Read once for the workbench's life: the runs borrow the pairs in `input`, and the records
    // take the file's rate and channels from `file`.
    file = read_recording_pairs(input_path, input, {first.jobs});
    for (const std::string& warning : file.warnings) {
        reading.warn(warning);
    }
}

workbench::~workbench() = default;

void workbench::apply(run_request request) {
    // Held to the end, as the run in `current` may be copied from below and is replaced at the
    // end.
    const std::lock_guard<std::mutex> one_at_a_time(work);
    if (request.input_name != input_path) {
        throw yammo_error(request.input_name, "is not the recording this workbench read");
    }
    collecting_observer seen;
    std::ostream& out = seen.transcript();
    const bool same_analysis =
        current != nullptr && settings_json(current->request) == settings_json(request);
    // The same analysis settings reuse the words found, the recording borrowed as before.
    auto next = same_analysis ? std::make_unique<run_state>(current->run) : std::make_unique<run_state>();
    next->request = std::move(request);
    // `request` has been moved from, so the rest reads `r`. It refers into the heap object, which
    // stays where it is when `next` is moved into `current`.
    const run_request& r = next->request;
    if (same_analysis) {
        next->analysis_warnings = current->analysis_warnings;
    } else {
        next->run.input =
            sample::borrowing(input.pair_values(), static_cast<std::size_t>(input.getLength()), nullptr);
        perform_analysis(next->run, r, seen);
        next->analysis_warnings = seen.warnings();
    }
    // Divides the analysis's warnings from those that follow. If the analysis gives 2 and the
    // generation 1, this is 2 and the view shows 2 kept and 1 new; when the analysis is reused it
    // is 0, and the 2 kept ones are shown again.
    const std::size_t analysed = seen.warnings().size();
    if (!r.follow_name.empty()) {
        next->made.followed = followed_sentences(r, seen);
    }
    next->pool = pool_of_one(next->run, r.input_name);
    next->made.stretches = std::make_unique<sample_stretches>(next->run.input);
    generate_from_pool(next->pool, r, next->made, out);

    auto view = std::make_shared<workbench_view>();
    const analysis_record analysis = analysis_record_of(next->run, r);
    // The record below holds pointers to this and to parts of `next`, so they must outlive its
    // use.
    const std::vector<std::string> said = texts_of_pieces(next->run.word_texts, next->made.log.pieces);
    const run_record record{.analysis = analysis,
                            .request = r,
                            .classes = &next->made.classes,
                            .log = &next->made.log,
                            .output_pairs = next->made.output.length,
                            .file_sample_rate = file.sample_rate,
                            .file_channels = file.channels,
                            .piece_texts = &said};
    view->analysis_json = analysis_json(record);
    view->report_html = html_report(record, input_href, output_href,
                                    audio_labels{.input = input_path, .output = "the output"});
    view->words = next->run.words.size();
    view->pauses = next->run.pauses.size();
    view->warnings = next->analysis_warnings;
    const std::vector<std::string> all = seen.warnings();
    view->warnings.insert(view->warnings.end(), all.begin() + static_cast<std::ptrdiff_t>(analysed),
                          all.end());

    // Replaced only after the run and its texts are complete: a refusal thrown earlier leaves the
    // last run and its view as they were.
    current = std::move(next);
    {
        // Locked just for the exchange, so readers wait briefly. The version is set before the
        // view is published and grows by one with each run, from 1.
        const std::lock_guard<std::mutex> swap(shown_lock);
        view->version = shown != nullptr ? shown->version + 1 : 1;
        shown = std::move(view);
    }
    // The last run's memory back to the system: each request's thread frees into its own arena, where
    // it would otherwise be kept, so that a workbench tuned for hours holds what one run needs.
    ::malloc_trim(0);
}

std::shared_ptr<const workbench_view> workbench::view() const {
    const std::lock_guard<std::mutex> read(shown_lock);
    // The caller shares ownership, so its view stays whole even if a new run replaces it
    // meanwhile.
    return shown;
}

std::shared_ptr<const std::string> workbench::output_wav() {
    const std::lock_guard<std::mutex> one_at_a_time(work);
    if (current == nullptr) {
        return nullptr;
    }
    // Rendered at the first request and kept with its run. A new run starts with none, so the
    // bytes belong to the plan in `current`.
    if (current->wav == nullptr) {
        current->wav =
            std::make_shared<const std::string>(wav_bytes(rendered_pairs(current->made, current->request)));
    }
    return current->wav;
}

std::vector<std::string> workbench::save() {
    const std::lock_guard<std::mutex> one_at_a_time(work);
    if (current == nullptr) {
        throw yammo_error(input_path, "has no run to save yet");
    }
    const run_state& s = *current;
    const run_request& r = s.request;
    std::vector<std::string> names;
    // Every name is checked before anything is written, so a name that is the input file stops the
    // save with no output made. An empty name means that file was not asked for.
    for (const std::string* name : {&r.output_name, &r.json_name, &r.labels_name}) {
        if (name->empty()) {
            continue;
        }
        // Checked again now, not only when the workbench started: the folder may have changed since.
        if (same_file(*name, input_path)) {
            throw yammo_error(*name, "is the input file; the workbench never writes over it");
        }
        names.push_back(*name);
    }
    const analysis_record analysis = analysis_record_of(s.run, r);
    const std::vector<std::string> said = texts_of_pieces(s.run.word_texts, s.made.log.pieces);
    const run_record record{.analysis = analysis,
                            .request = r,
                            .classes = &s.made.classes,
                            .log = &s.made.log,
                            .output_pairs = s.made.output.length,
                            .file_sample_rate = file.sample_rate,
                            .file_channels = file.channels,
                            .piece_texts = &said};
    const std::vector<record_file> records = make_records(record); // all made before any is written
    collecting_observer seen;
    if (!r.output_name.empty()) {
        // Rendered anew from the plan, not copied from the kept WAV, which lacks the file's own
        // rate, channels and loudness.
        save_output(rendered_from(s.made), r, seen);
    }
    write_records(records);
    return names;
}

} // namespace yammo
