#pragma once

#include <climits>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fundamental.h"
#include "analysis/levels.h"
#include "analysis/measures.h"
#include "analysis/pitch_classes.h"
#include "analysis/room_tone.h"
#include "analysis/speech_activity.h"
#include "analysis/speech_band.h"
#include "analysis/werd.h"
#include "analysis/word_edges.h"
#include "audio/output_format.h"
#include "audio/sample.h"
#include "audio/sample_rate.h"
#include "audio/wav_writer.h"
#include "findings.h"
#include "request/run_observer.h"
#include "request/run_request.h"
#include "synthesis/generation.h"
#include "synthesis/grammar.h"
#include "synthesis/loudness.h"
#include "synthesis/stretch_reader.h"
#include "synthesis/word_chain.h"

namespace yammo {

struct analysis_record;
struct corpus;
struct generated_output;

// One recording and what its analysis makes of it, created once and handed from phase to phase. What
// generation makes of it, as of a corpus, is a generated_output (corpus_generation.h).
struct run_objects {
    sample input;
    std::vector<werd> words;
    std::vector<werd> pauses;
    std::vector<word_edge> edges; // where each word is cut, when widened; empty: at its record
    bool enough_pauses = false;
    levels measured_levels;   // by the adaptive segmenter only
    speech_activity activity; // what rises above the steady floor, every 10 ms: the adaptive words, the
                              // splitting of long words and the test of whether it sounds like speech
    findings found;           // what the analysis found, in figures
    room_tone tone;           // found only when gaps are to be filled with it
    // By F0 only: whether each word had a voiced frame, and for one without, the word whose class it took.
    std::vector<bool> voiced;
    std::vector<int> class_from;
    std::vector<std::string> word_texts; // by the recogniser: what words[i] says; otherwise empty
    // By the recogniser: how surely words[i] was heard, from 0 to 1.
    std::vector<double> word_confidences;
};

// The analysis alone: words, pauses and classes, with the class sequence printed; the segmenter's long
// steps counted on `counter`, when there is one.
void analyse_recording(run_objects& run, const run_request& request, std::ostream& out,
                       step_counter* counter = nullptr);

// Where each word is cut, when the request widens the words; otherwise nothing.
void find_cut_edges(run_objects& run, const run_request& request);

// The analysis and all a run reads off it, the same for a recording alone and one of a corpus: the words,
// pauses and classes (analyse_recording), the findings, where each word is cut and the room tone.
void analyse_and_measure(run_objects& run, const run_request& request, std::ostream& out,
                         step_counter* counter = nullptr);

// The analysis and what follows from it, in their fixed order, told to `observer`: analyse_and_measure,
// then the summary, the warnings and the refusals.
void perform_analysis(run_objects& run, const run_request& request, run_observer& observer);

// The sentences of the recording `request.follow_name` names, analysed as the request asks.
// The reading's warnings go to `observer`.
std::vector<std::string> followed_sentences(const run_request& request, run_observer& observer);

// The run's analysis as its records describe it, the input for the waveform and the cuts.
analysis_record analysis_record_of(const run_objects& run, const run_request& request);

// What the renderer makes an output of: the plan, and its pieces, read through `stretches`; the room
// tone, when gaps are filled, lies in recording `tone_source`.
struct render_source {
    const stretch_reader& stretches;
    const output_plan& output;
    const std::vector<output_piece>& pieces;
    const room_tone& tone;
    int tone_source = 0;
};

// Renders the planned output through the stages the request asks for and writes it to
// `request.output_name`, safely.
void save_output(const render_source& from, const run_request& request, run_observer& observer);

// The whole job over one recording: reads the input into `run`, analyses it, makes it the pool of one
// in `pool`, generates into `made` and saves the output. Returns the pairs written. The objects and the
// run's threads are the caller's (run_engine's).
std::int64_t run_job(const run_request& request, run_observer& observer, run_objects& run, corpus& pool,
                     generated_output& made);

} // namespace yammo
