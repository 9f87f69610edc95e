#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "analysis/pitch_classes.h"

namespace yammo {

// Which recorded take speaks each word of a sentence, chosen as one voice: the sequence of takes with the
// least total of target costs (how well a take fits its place) and join costs (how well it follows the
// take before), by Viterbi over the sentence.
//
//     const class_follows follows = class_follows_of(classes_in_time_order, 6);
//     const std::vector<chosen_take> chosen = select_takes(slots, follows); // slots[i]: word i's takes
//     slots[i][chosen[i].candidate] speaks word i

// What a take sounds like at its two ends, where it joins its neighbours.
constexpr std::size_t mfcc_coefficients = 13;
struct take_features {
    float f0_in = 0; // the voice's fundamental at its start and end, Hz; 0: unvoiced there
    float f0_out = 0;
    float level_in_db = -60; // its RMS level over its first and last stretch, dB below full scale (-60:
                             // silence, or quieter)
    float level_out_db = -60;
    std::array<float, mfcc_coefficients> mfcc_in{}; // its spectrum's shape over its first and last 20 ms
    std::array<float, mfcc_coefficients> mfcc_out{};
};

// One recorded take of a word: where it lies, and what the analysis said of it.
struct take {
    int word = 0;   // its place among the words of all the recordings, recording after recording, in time
    int source = 0; // the recording it lies in
    int start = 0;  // its bounds there, in pairs
    int end = 0;
    double confidence = 1; // how surely the recogniser heard it, 0 to 1
    bool opens = false;    // it begins a sentence of the recording: the first word, or after a long gap
    bool closes = false;   // and ends one
    char word_class = 'A';
    double median_length = 0; // of all the takes of its word, in pairs
    take_features features;
};

// How much each cost weighs. Each part is in units of about one "clearly worse" step.
struct selection_weights {
    double edge = 1.0;         // not sentence-initial for the first word, not final for the last
    double confidence = 2.0;   // per unit of doubt (1 - confidence)
    double length = 1.5;       // per unit of |ln(length / median)|
    double f0_semitones = 0.5; // per semitone of step at the join
    double unvoiced_f0 = 0.5;  // the F0 step where either side is unvoiced
    double level_db = 0.25;    // per dB of step
    double mfcc = 0.1;         // per unit of Euclidean distance between the two ends' MFCCs (1 on)
    double grammar = 0.3;      // per nat of -ln P(next class | last class)
    double step_cap = 3.0;     // no one part of a join costs more than this
};

// How often each class followed each in the recordings, for the join's grammar cost.
struct class_follows {
    std::array<std::array<int, max_class_count>, max_class_count> counts{};
    int classes = class_count;
};

// From the words' classes in time order, recording after recording (`breaks[k]`: word k starts a new one).
class_follows class_follows_of(const std::vector<char>& classes, const std::vector<bool>& breaks, int count);

struct take_costs {
    double target = 0;
    double join = 0; // with the take before; 0 for the first
    double total = 0;
};

struct chosen_take {
    std::size_t candidate = 0;
    take_costs costs;
};

// The cost of `t` at its place in a sentence.
double target_cost(const take& t, bool first, bool last, const selection_weights& w = {});

// The cost of `next` following `last`: nothing when they were neighbours in the recording.
double join_cost(const take& last, const take& next, const class_follows& follows,
                 const selection_weights& w = {});

// The cheapest sequence of takes, one from each slot (each slot with at least one take), and the costs
// of each; ties go to the earlier take. No slots: none. The slots are a whole sentence, or a stretch of
// one that `opens` or `closes` it or neither (where a word the recordings lack stands between).
std::vector<chosen_take> select_takes(const std::vector<std::vector<take>>& slots,
                                      const class_follows& follows, const selection_weights& w = {},
                                      bool opens = true, bool closes = true);

} // namespace yammo
