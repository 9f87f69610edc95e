#include "support/human_speech.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "support/degrade.h"

namespace yammo {

namespace {

constexpr int shaping_pairs_per_ms = 44; // near enough: the shaping need not be exact to the pair
constexpr int silence_before_ms = 40;    // a word this far from the one before starts after a silence
constexpr int longest_breathless_ms = 400;
constexpr double onset_floor_db = -40;
constexpr double decay_floor_db = -36;
constexpr double tail_start_db = -12; // against the talk's RMS, falling to tail_end_db
constexpr double tail_end_db = -40;
constexpr double breath_db = -28;
constexpr double room_db = 35; // a quiet room's own noise under it all

double gain_of(double db) {
    return std::pow(10.0, db / 20.0);
}

double rms_of(const std::vector<double>& v) {
    double sum = 0;
    for (const double x : v) {
        sum += x * x;
    }
    return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, v.size())));
}

} // namespace

spoken_text human_like(const spoken_text& crisp) {
    spoken_text out;
    out.words = crisp.words;
    const int n = crisp.pairs.getLength();
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<std::size_t>(i)] = crisp.pairs.getLeft(i); // espeak-ng speaks the same in both
    }
    const double rms = rms_of(v);
    std::mt19937 engine{20261226};
    const auto uniform = [&engine] { return static_cast<double>(engine()) / 2147483648.0 - 1.0; };
    const auto at = [&v](int i) -> double& { return v[static_cast<std::size_t>(i)]; };

    std::vector<spoken_word>& words = out.words;
    bool trail = true;
    for (std::size_t k = 0; k < words.size(); ++k) {
        spoken_word& w = words[k];
        const int length = w.end - w.start;
        const bool after_silence =
            k == 0 || w.start - words[k - 1].end >= silence_before_ms * shaping_pairs_per_ms;
        const int next_start = k + 1 < words.size() ? words[k + 1].start : n;
        const bool before_silence = next_start - w.end >= silence_before_ms * shaping_pairs_per_ms;
        if (after_silence) {
            const int onset = std::min(soft_onset_ms * shaping_pairs_per_ms, length / 3);
            for (int i = 0; i < onset; ++i) {
                at(w.start + i) *= gain_of(onset_floor_db * (1.0 - static_cast<double>(i) / onset));
            }
        }
        if (!before_silence) {
            continue;
        }
        const int decay = std::min(decay_ms * shaping_pairs_per_ms, length / 3);
        for (int i = 0; i < decay; ++i) {
            at(w.end - decay + i) *= gain_of(decay_floor_db * static_cast<double>(i) / decay);
        }
        const int tail = fricative_tail_ms * shaping_pairs_per_ms;
        // A tail leaves the next word a silence of its own before it.
        if (next_start - w.end < tail + silence_before_ms * shaping_pairs_per_ms) {
            continue;
        }
        trail = !trail;
        if (trail) {
            continue;
        }
        double previous = 0;
        for (int i = 0; i < tail; ++i) {
            const double noise = uniform();
            const double hiss = noise - previous; // differenced: the energy high up, as in an s or an f
            previous = noise;
            const double db = tail_start_db + (tail_end_db - tail_start_db) * i / tail;
            at(w.end + i) += hiss * rms * gain_of(db);
        }
        w.end += tail;
    }
    // A breath in each long silence, at its middle, rising and falling, its energy low down.
    for (std::size_t k = 0; k + 1 < words.size(); ++k) {
        const int gap = words[k + 1].start - words[k].end;
        if (gap < longest_breathless_ms * shaping_pairs_per_ms) {
            continue;
        }
        const int length = breath_ms * shaping_pairs_per_ms;
        const int first = words[k].end + (gap - length) / 2;
        double low = 0;
        for (int i = 0; i < length; ++i) {
            low = 0.8 * low + 0.2 * uniform();
            const double envelope = std::sin(std::numbers::pi * i / length);
            at(first + i) += low * 2.5 * rms * gain_of(breath_db) * envelope * envelope;
        }
    }
    sample shaped;
    for (int i = 0; i < n; ++i) {
        const int x = static_cast<int>(std::clamp(std::lround(at(i)), -32768L, 32767L));
        shaped.add_pair(x, x);
    }
    out.pairs = degrade(shaped, {degradation::pink_noise, room_db});
    return out;
}

} // namespace yammo
