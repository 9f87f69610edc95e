#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/phone_decoding.h"
#include "audio/sample.h"

namespace yammo {

// A word the recording never said, spelled from the recording's own phones: the dictionary gives the
// word's phones, and one take of each is chosen from the phones heard in the recording
// (analysis/phone_decoding) so that the joins sound like one voice.
//
//     const auto phones = decode_phones(input, {}, model, 0);
//     const auto takes = spell_from_phones("zebra", phones, input);  // in order, or nothing
//     // splice takes[0], takes[1]... one after the other

// The phones of `word` as the speech model's dictionary gives them (its first pronunciation), the case
// of the word folded; nothing for a word the dictionary lacks. `dictionary` empty: the default model's.
// A yammo_error naming the dictionary when it cannot be read.
std::optional<std::vector<std::string>> phones_of(std::string_view word, const std::string& dictionary = "");

// The costs a spelling is chosen by, in the units of one poor choice each.
struct spelling_costs {
    double confidence = 1;   // a take the decoder was least sure of, against one it was surest of
    double length = 1;       // a take twice (or half) its phone's median length
    double splice = 1.5;     // any join of takes that were not neighbours in the recording
    double level_db = 6;     // a level step this large at a join
    double f0_semitones = 2; // an F0 step this large at a join of two voiced takes
    double context = 1;      // a take whose recorded neighbours on both sides are other phones than
                             // the word's there (a silence where the word starts or ends)
};

// One take of each of `phones` from `inventory` (in input order, as decode_phones gives it), chosen by
// Viterbi over the least total of target costs (the take's confidence, its length against the median
// of its phone's takes, whether it was said between the phones the word has around it) and join costs (the
// level step and the F0 step at the join, measured on `recording`; takes that were neighbours in the
// recording join at no cost). Nothing when a phone has no take.
std::optional<std::vector<phone_take>> choose_phone_takes(const std::vector<std::string>& phones,
                                                          std::span<const phone_take> inventory,
                                                          const sample& recording,
                                                          const spelling_costs& costs = {});

// The stretches of the recording that `takes` splice, in order: takes that were neighbours in the
// recording are one stretch, with no join to be heard between them.
struct recorded_stretch {
    std::int64_t first = 0;
    std::int64_t count = 0;
    bool operator==(const recorded_stretch&) const = default;
};
std::vector<recorded_stretch> spliced_stretches(const std::vector<phone_take>& takes);

// `word` spelled from `inventory`: its dictionary phones (phones_of), their takes chosen by
// choose_phone_takes. Nothing for a word the dictionary lacks or a phone the recording never holds.
std::optional<std::vector<phone_take>>
spell_from_phones(std::string_view word, std::span<const phone_take> inventory, const sample& recording);

} // namespace yammo
