#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/file_names.h"
#include "run.h"

namespace yammo {

// --fade given alone, and the longest fade and pad taken.
constexpr int default_fade_ms = 5;
constexpr int longest_fade_ms = 50;
constexpr int longest_pad_ms = 200;

// Why --edges, which let a word's bounds follow a sibilant on, is taken and ignored: on speech in a
// room it moved no bound (bench/edges), and -t auto's margin keeps what it kept.
constexpr const char* edges_ignored_text =
    "--edges is ignored: following a sibilant moved no word's bounds on speech in a room; -t auto cuts "
    "its words with a margin, and --pad sets one";

// The batch mode starts from the real-recording settings; the recipe's fixed bound is asked for by number.
constexpr threshold_setting batch_threshold{.automatic = true};

struct batch_options {
    std::string input;               // the first recording named, the only one of a single run
    std::vector<std::string> inputs; // every recording or folder named, in order
    double seconds = 30;
    std::string seconds_text; // as typed, for messages
    bool pauses = false;
    std::string output; // empty: beside the input, "_out.wav" in place of ".wav"
    std::optional<unsigned> seed;
    bool quiet = false;
    std::optional<threshold_setting> threshold; // given: a fixed bound, or auto; unset: batch_threshold
    int fade_ms = 0;                            // the fade at every piece's edges; 0: none
    std::optional<double> loudness;             // LUFS the output is brought to
    std::optional<double> true_peak;            // dBTP its peaks are kept under
    bool room_tone = false;                     // gaps filled with the recording's quietest stretch
    bool level = false;                         // the words evened
    std::optional<int> rate;                    // of the output and the cuts; none: 44100 (Opus 48000)
    int channels = 2;
    bool exact = false;
    std::string format;             // empty: from the output's extension
    std::string split;              // a folder for every word and pause as its own file; empty: none
    std::optional<int> pad_ms;      // each word widened by up to this on each side; unset: the mode's own
    bool edges = false;             // given, and ignored with a warning
    std::optional<int> min_word_ms; // given: words shorter than this are dropped
    std::optional<int> max_word_ms; // given: words longer than this are split; 0: never
    std::string pitch = "zc";       // zc or f0
    int classes = class_count;
    std::string bands = "equal";
    int order = 1;
    bool weighted = false;
    std::string follow; // a recording whose class sequence the output follows; empty: none
    bool recognise = false;
    std::string model;               // the recogniser's; empty: the package's
    int jobs = 0;                    // the threads of the analysis and the recogniser; 0: one per core
    std::string grammar = "classes"; // or words: a chain over the recognised words
    // The recogniser's words heard less surely are left out; unset: none.
    std::optional<double> min_confidence;
    std::optional<int> max_sentence; // given: a walked sentence past this many words ends where it may
    std::string say;                 // a text to say in the recorded words; empty: none
    std::string script;              // a file of sentences to say, one a line; empty: none
    bool strict = false;             // a word of the text never said refuses the text
    // Records of the run; empty: not written.
    std::string json;
    std::string labels;
    std::string output_labels;
    std::string report;
    bool endless = false;  // sentences until stopped, or until --seconds when that is given
    bool realtime = false; // written at the pace it plays
    bool seconds_given = false;
    std::string index;       // a folder that keeps each recording's analysis; empty: none
    bool index_only = false; // analyse into the index, and make no output
    bool keep_going = false; // a corpus skips a recording it cannot read or analyse
};

// The output's name: -o's, or beside the first recording, in the format asked (WAV unless asked).
std::string output_name(const batch_options& o);

// The options of a batch run, or the exit status when parsing already ended the run: 0 after --help
// or --version, 2 after a usage error (both with their text printed).
std::variant<batch_options, int> parse_options(int argc, const char* const* argv, std::ostream& out,
                                               std::ostream& err);

} // namespace yammo
