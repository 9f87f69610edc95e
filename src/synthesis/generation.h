#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/werd.h"
#include "analysis/word_edges.h"
#include "audio/pair_sink.h"
#include "audio/sample.h"
#include "synthesis/draws.h"
#include "synthesis/grammar.h"
#include "synthesis/stretch_reader.h"

namespace yammo {

using class_lists = std::array<std::vector<werd>, max_class_count>;

// Several recordings drawn on as one pool: which one each word of the class lists and each pause lies in,
// how long each is, and where each one's words begin among the plan's words. Positions are each
// recording's own, and every stretch is planned as lying in its recording.
struct pool_sources {
    std::vector<int> pairs;                                    // recording s holds pairs[s]
    std::array<std::vector<int>, max_class_count> word_source; // class_words[c][k] lies in word_source[c][k]
    std::vector<int> pause_source;                             // pauses[k] lies in pause_source[k]
    std::vector<std::size_t> first_word; // its words: words[first_word[s]] on, in time order
};

// Copies of the words, by class, in input order.
void compile_word_lists(const std::vector<werd>& words, class_lists& class_words, std::ostream& out);

struct generation_plan {
    std::int64_t target_pairs = 0;
    bool pauses_in_use = false; // asked for, and more than ten found
    int fade_pairs = 0;         // a raised-cosine fade this long at both edges of every piece; 0: none
    bool exact = false;         // exactly the target: the last sentence cut after its last whole piece that
                                // fits, the rest digital silence
    // Where each word is cut, when widened: edges[i] for words[i], both in input order. The length test
    // still counts every piece as it would be unwidened, so the same draws give the same sentences.
    const std::vector<werd>* words = nullptr;
    const std::vector<word_edge>* edges = nullptr;
    // Sentences to speak in turn, over and over, in place of walks through the grammar; null: walks.
    const std::vector<std::string>* followed = nullptr;
    // Sentences of the recorded words themselves, as indexes into `words`, in place of walks; unset: walks.
    std::function<std::vector<int>(const draw_fn&)> word_walk = nullptr;
    // What each of `words` says, for a "said:" line after each sentence; null: no such line.
    const std::vector<std::string>* texts = nullptr;
    // The recordings of a pool; null: every stretch lies in the one input, of which only the length is
    // read. The window only lends the pair that leads every piece; no stretch is read in the planning.
    const pool_sources* sources = nullptr;
};

// One spliced stretch of the output, and where in the input it came from.
struct output_piece {
    bool is_word = true; // else a pause
    char word_class = ' ';
    int input_start = 0; // the record's bounds
    int input_end = 0;
    std::int64_t output_start = 0;
    std::int64_t length = 0; // the pairs written, the kept first pair included
    bool is_silence = false; // the digital silence that fills an exact length; no input behind it
    int entry = -1;          // which record was drawn: its place in its class's word list (or, walking the
                             // recorded words, in `words`), or a pause's in the pauses
    int source = 0;          // the recording of a pool it lies in
    int word = -1;           // a word's place among the plan's `words`, however it was widened; -1: unknown
};

// What generation made, kept for whoever wants it on record.
struct generation_log {
    std::vector<std::string> sentences;
    std::vector<output_piece> pieces;
};

// How the output is made, piece by piece, worked out before any of it is: so its length is known before
// a byte is written, and no phase holds the output itself.
struct output_plan {
    // One piece: the window's kept first pair (when the window held one), then `count` pairs of the
    // input from `from` on, continuing from pair 0 past the end; or `count` pairs of digital silence.
    struct splice {
        bool kept = false;
        sample::value kept_left = 0;
        sample::value kept_right = 0;
        int from = 0;
        std::int64_t count = 0;
        bool silence = false;
        int source = 0; // the recording of a pool the pairs are read from
        std::int64_t length() const { return count + (kept ? 1 : 0); }
    };
    std::vector<splice> splices;
    std::int64_t length = 0;                // the pairs of all pieces
    int fade_pairs = 0;                     // as in the generation_plan
    std::int64_t counted = 0;               // the length as the length test counts it: the pieces unwidened
    std::vector<std::int64_t> ends;         // the length after each sentence
    std::vector<std::int64_t> counted_ends; // and as counted
    bool passed_largest = false;            // stopped when the output grew past the largest it may be
};

// Walks the grammar sentence by sentence and plans the splicing of the chosen words (and pauses) until
// the output holds at least the target; a sentence once begun is always finished. With `largest` at 0
// or more, it stops as soon as the output passes that many pairs, and says so in `output`.
void plan_sentences(const sample& input, sample& window, output_plan& output, const grammar& g,
                    const class_lists& class_words, const std::vector<werd>& pauses,
                    const generation_plan& plan, std::vector<char>& sentence, const draw_fn& draw,
                    std::ostream& out, generation_log* log = nullptr, std::int64_t largest = -1);

// The same planning one sentence at a time, for an output made as it goes: each plan_next() adds one
// sentence's splices to `output`, which the caller may render and clear before the next; the draws
// carry on from sentence to sentence, so the sentences are those plan_sentences makes.
//
//     sentence_planner planner(input, window, output, g, class_words, pauses, plan, sentence, draw, out);
//     while (!planner.done()) {
//         planner.plan_next(); render_output(sample_stretches(input), output, sink); output.splices.clear();
//     }
class sentence_planner {
  public:
    sentence_planner(const sample& input, sample& window, output_plan& output, const grammar& g,
                     const class_lists& class_words, const std::vector<werd>& pauses,
                     const generation_plan& plan, std::vector<char>& sentence, const draw_fn& draw,
                     std::ostream& out, generation_log* log = nullptr);
    ~sentence_planner();
    sentence_planner(const sentence_planner&) = delete;
    sentence_planner& operator=(const sentence_planner&) = delete;

    void plan_next();
    bool done() const;           // the target reached, or an exact length filled
    void fill_to_exact_length(); // with --exact, the digital silence up to the target

  private:
    class state;
    std::unique_ptr<state> planner;
};

// Makes the planned pieces from the stretches they name, faded as planned, and hands them to `sink`
// block by block.
void render_output(const stretch_reader& stretches, const output_plan& output, pair_sink& sink);

// plan_sentences and render_output in one, into `output`.
void generate_sentences(const sample& input, sample& window, sample& output, const grammar& g,
                        const class_lists& class_words, const std::vector<werd>& pauses,
                        const generation_plan& plan, std::vector<char>& sentence, const draw_fn& draw,
                        std::ostream& out, generation_log* log = nullptr);

} // namespace yammo
