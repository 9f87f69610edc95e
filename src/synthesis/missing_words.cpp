/*
 * Spells a word from the phones of one recording, trying the recordings in order and stopping at
 * the first that can. Reading a recording and decoding its phones wait until its turn comes. Both
 * results are kept in the shared heard_phones, so later words reuse them.
 */
#include "synthesis/missing_words.h"

#include <map>

#include "analysis/phone_decoding.h"
#include "audio/source.h"
#include "synthesis/phone_spelling.h"

namespace yammo {

struct heard_phones {
    std::map<int, sample> recordings; // those read from their files
    std::map<int, std::vector<phone_take>> phones;
};

std::shared_ptr<heard_phones> phones_to_hear() {
    return std::make_shared<heard_phones>();
}

namespace {

const sample& recording_of(int source, const spelling_context& context) {
    if (const sample* held = context.recordings->whole(source)) {
        return *held;
    }
    // References into a std::map stay valid as other sources are added, so those handed out here
    // and in phones_in can be held.
    auto [at, added] = context.heard->recordings.try_emplace(source);
    if (added) {
        read_recording_pairs(context.files.at(static_cast<std::size_t>(source)), at->second);
    }
    return at->second;
}

const std::vector<phone_take>& phones_in(int source, const spelling_context& context) {
    auto [at, added] = context.heard->phones.try_emplace(source);
    if (added) {
        const speech_model model = find_speech_model(context.model_dir);
        at->second = decode_phones(recording_of(source, context), {}, model, context.jobs);
    }
    return at->second;
}

} // namespace

std::optional<std::vector<taken_stretch>> spell_missing(std::string_view word,
                                                        const spelling_context& context) {
    // Looking the word up first spares a word without a pronunciation the decoding of the
    // recordings.
    if (context.heard == nullptr || context.recordings == nullptr || !phones_of(word)) {
        return std::nullopt;
    }
    for (int source = 0; source < context.sources; ++source) {
        const std::vector<phone_take>& inventory = phones_in(source, context);
        const std::optional<std::vector<phone_take>> takes =
            spell_from_phones(word, inventory, recording_of(source, context));
        if (!takes) {
            continue;
        }
        std::vector<taken_stretch> stretches;
        // Takes that lie end to end become one stretch: 100 to 150 and 150 to 180 give first 100,
        // count 80.
        for (const recorded_stretch& s : spliced_stretches(*takes)) {
            stretches.push_back({source, s.first, s.count});
        }
        return stretches;
    }
    return std::nullopt;
}

} // namespace yammo
