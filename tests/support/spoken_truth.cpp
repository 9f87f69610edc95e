#include "support/spoken_truth.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "audio/resample.h"

namespace yammo {

namespace {

constexpr int espeak_rate = 22050; // what espeak-ng speaks at; the truth is turned to 44100
constexpr int rate_factor = 2;
constexpr int step = espeak_rate / 1000; // 1 ms
constexpr double inaudible = 0.0056;     // -45 dB against the loudest

struct collected {
    std::vector<short> values;
    std::vector<int> word_starts; // in espeak-ng's samples, with each word's text position and length
    std::vector<std::pair<int, int>> word_texts;
    std::vector<int> clause_ends;
};

collected* current = nullptr;

int on_synth(short* wav, int count, espeak_EVENT* events) {
    if (wav != nullptr && count > 0) {
        current->values.insert(current->values.end(), wav, wav + count);
    }
    for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        const int at = e->sample; // counted from the start of the text, as the values are
        if (e->type == espeakEVENT_WORD) {
            current->word_starts.push_back(at);
            current->word_texts.emplace_back(e->text_position, e->length);
        } else if (e->type == espeakEVENT_END) {
            current->clause_ends.push_back(at);
        }
    }
    return 0;
}

bool espeak_ready() {
    static const bool ready = [] {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        espeak_SetSynthCallback(on_synth);
        return rate == espeak_rate;
    }();
    return ready;
}

} // namespace

spoken_text speak(const std::string& text, const voice_setting& how) {
    static std::mutex one_at_a_time; // espeak-ng keeps one state for the process
    const std::lock_guard lock(one_at_a_time);
    spoken_text out;
    if (!espeak_ready() || espeak_SetVoiceByName(how.voice.c_str()) != EE_OK) {
        return out;
    }
    espeak_SetParameter(espeakRATE, how.words_per_minute, 0);
    collected c;
    current = &c;
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    current = nullptr;
    const int n = static_cast<int>(c.values.size());
    if (n == 0) {
        return out;
    }
    int loudest = 1;
    for (const short v : c.values) {
        loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    }
    const auto audible = [&](int at) { // the 1 ms from `at` on
        for (int i = std::max(0, at); i < std::min(n, at + step); ++i) {
            if (std::abs(static_cast<int>(c.values[static_cast<std::size_t>(i)])) > inaudible * loudest) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t k = 0; k < c.word_starts.size(); ++k) {
        int start = std::min(c.word_starts[k], n);
        int end = k + 1 < c.word_starts.size() ? c.word_starts[k + 1] : n;
        // A clause's end comes before the next word's event when a pause follows.
        for (const int clause_end : c.clause_ends) {
            if (clause_end > start && clause_end < end) {
                end = clause_end;
            }
        }
        end = std::min(end, n);
        while (start < end && !audible(start)) {
            start += step;
        }
        while (end > start && !audible(end - step)) {
            end -= step;
        }
        if (end - start < 2 * step) {
            continue; // a word event with nothing spoken after it (punctuation alone)
        }
        const auto [position, length] = c.word_texts[k];
        // Text positions count characters from 1.
        const std::string word = text.substr(static_cast<std::size_t>(std::max(0, position - 1)),
                                             static_cast<std::size_t>(std::max(0, length)));
        out.words.push_back({start * rate_factor, end * rate_factor, word});
    }
    sample mono;
    for (const short v : c.values) {
        mono.add_pair(v, v);
    }
    out.pairs = resample(mono, espeak_rate, espeak_rate * rate_factor);
    // The converter keeps the length to within a pair or two; the words must lie inside what is there.
    for (spoken_word& w : out.words) {
        w.end = std::min(w.end, out.pairs.getLength());
    }
    return out;
}

const std::vector<std::string>& truth_texts() {
    static const std::vector<std::string> texts = {
        "The ferry was late again this morning, and nobody told us why. We waited on the pier for an hour, "
        "then walked back to the car. Is it always like this? For them, it is. Unless the wind drops, the "
        "boats stay in the harbour.",
        "She opened the letter slowly. It said that the house by the river had been sold, that the garden "
        "would be kept, and that the old apple trees were to stay. Is that a promise? It is to me.",
        "Good evening. Tonight we look at the price of bread, the new bridge over the valley, and a dog "
        "that found its own way home across three counties. Stay with us; the phones are open.",
    };
    return texts;
}

const std::vector<voice_setting>& truth_voices() {
    static const std::vector<voice_setting> voices = {
        {"en-us", 150}, {"en", 185}, {"en-us+f3", 170}, {"en-gb-scotland", 210}, {"en-gb-x-rp+m3", 130}};
    return voices;
}

} // namespace yammo
