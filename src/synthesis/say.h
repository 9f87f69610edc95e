#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/werd.h"
#include "analysis/word_edges.h"
#include "synthesis/generation.h"
#include "synthesis/missing_words.h"
#include "synthesis/say_text.h"
#include "synthesis/unit_selection.h"

namespace yammo {

// A text said by the recordings' own words: each word of it spoken by one recorded take, the takes of a
// sentence chosen together (unit_selection), with pauses where its punctuation asks, planned as pieces
// for the renderer as a walk's are.
//
//     const say_pool pool{words, word_source, texts, ...};
//     said_takes takes = takes_to_say(pool, sentences);          // the candidates, to be measured
//     measure_takes(reader, takes.takes);                        // (take_features)
//     said_text said = plan_said(pool, sentences, takes, follows, output, log, spelling, warn, out);

// What saying reads of the analysed recordings: every word, recording after recording, each in time order.
struct say_pool {
    const std::vector<werd>& words;
    const std::vector<int>& word_source;
    const std::vector<std::string>& texts;
    const std::vector<double>& confidences; // empty: each heard surely
    const std::vector<word_edge>& edges;    // where each word is cut; empty: at its record
    const std::vector<werd>& pauses;        // sorted by length
    const std::vector<int>& pause_source;
};

// A sentence's words are chosen among this many takes of each (the likeliest), and every take that
// follows or leads a take of the word beside it in the text, as said.
constexpr std::size_t most_takes_per_word = 48;

// The pause after a comma, and after a sentence's last word, as the recordings' pause nearest it.
constexpr int comma_pause_ms = 250;
constexpr int stop_pause_ms = 600;

// The candidate takes of every word of the sentences that the recordings hold, each once.
struct said_takes {
    std::vector<take> takes;
    std::vector<std::vector<std::vector<std::size_t>>> slots; // slots[s][i]: takes of sentence s's word i
    std::vector<std::string> missing; // the words the recordings never say, each once, as first written
};

said_takes takes_to_say(const say_pool& pool, const std::vector<said_sentence>& sentences);

// One word of the text as it is spoken.
struct said_piece {
    std::string word;
    enum class kind { take, spelled, left_out } how = kind::take;
    take chosen;                         // how == take
    take_costs costs;                    // its costs in its sentence
    std::vector<taken_stretch> spelling; // how == spelled
};

struct said_text {
    std::vector<std::vector<said_piece>> sentences;
};

// Chooses the takes of each sentence, plans them and the pauses into `output` and `log` (pieces at the
// recordings' own positions, each word naming its place among the pool's words), and prints a "said:"
// line for each sentence. A missing word is spelled by spell_missing, or left out with a warning.
said_text plan_said(const say_pool& pool, const std::vector<said_sentence>& sentences,
                    const said_takes& takes, const class_follows& follows, output_plan& output,
                    generation_log& log, const spelling_context& spelling,
                    const std::function<void(const std::string&)>& warn, std::ostream& out);

} // namespace yammo
