#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/levels.h"
#include "analysis/measures.h"
#include "analysis/speech_activity.h"
#include "analysis/werd.h"
#include "audio/sample.h"

namespace yammo {

class step_counter;

// What cuts a recording into words and pauses, opened by name:
//
//     const auto cutter = open_segmenter("auto", settings);
//     segmentation found = cutter->segment(input, out, counter);
//     measure the words' pitch with cutter->crossing_rule(), while cutter lives
//
// A new one is a file of its own with its open function, and one line in the table of segmenter.cpp.

// What any segmenter may be told; each takes what it uses.
struct segmenter_settings {
    int amplitude_bound = default_amplitude_bound; // the fixed threshold's
    std::optional<int> min_word_ms;                // words shorter are dropped; unset: the segmenter's own
    std::optional<int> max_word_ms;                // longer ones are split; unset or 0: never
    std::string model_dir;                         // the recogniser's model; empty: the package's
    int jobs = 0;                                  // the recogniser's threads; 0: one per core
    double min_confidence = 0;                     // the recogniser's words heard less surely are left out
    bool automatic = false;                        // -t auto: the speech band's levels are measured too
    // Every frame's activity even for a segmenter that needs only a few, when the adaptive threshold or a
    // longest word is asked for beside it: the test of speech then reads the same frames.
    bool every_frame = false;
};

// What a segmenter found, for the stages after it.
struct segmentation {
    std::vector<werd> words;        // in input order, their pitch not yet measured
    std::vector<werd> pauses;       // in input order
    std::vector<std::string> texts; // what words[k] says, from a segmenter that hears words; else empty
    // How surely words[k] was heard, from 0 to 1, from a segmenter that says; else empty.
    std::vector<double> confidences;
    // Every frame when the segmenter needed them all, else a few stretches: enough for the test of
    // whether the recording sounds like speech.
    speech_activity activity;
    levels measured; // the speech band's levels, from the adaptive segmenter; else as levels{} leaves them
};

class segmenter {
  public:
    segmenter() = default;
    segmenter(const segmenter&) = delete;
    segmenter& operator=(const segmenter&) = delete;
    virtual ~segmenter() = default;

    // The name it is opened by.
    virtual std::string_view name() const = 0;
    // The words and pauses of `input`, its steps told on `out`, a long one's progress on `counter`.
    virtual segmentation segment(const sample& input, std::ostream& out, step_counter& counter) = 0;
    // How the words' crossings are counted once segmented: by the fixed bound, or on what the segmenter
    // measured, which it keeps while it lives.
    virtual silence_rule crossing_rule() const = 0;
};

// The segmenter called `name`; a yammo_error that lists the names for any other.
std::unique_ptr<segmenter> open_segmenter(std::string_view name, const segmenter_settings& settings);

// Every name open_segmenter knows, in the order of its table.
std::vector<std::string_view> segmenter_names();

} // namespace yammo
