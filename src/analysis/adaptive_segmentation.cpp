#include "analysis/adaptive_segmentation.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "analysis/segmentation_passes.h"

namespace yammo {

namespace {

using segmentation_passes::max_pause_seconds;
using segmentation_passes::min_pause_seconds;

constexpr float least_clearly_active =
    0.5F;                              // the bands rise, on average, half their floor above six times it
constexpr float least_active = 0.003F; // anything at all above them
constexpr float flicker_margin = 4;    // a word rises this far above a codec's flicker
constexpr float clear_margin = 40;     // and somewhere this far
// Below this, the quietest tenth is noise on its floor: white noise 10 dB under the voice reaches 0.001.
constexpr float flickering = 0.03F;

// The pairs a run of frames stands for: the middle halves of its first and last frames and all between.
werd pairs_of(int first, int last, int pairs) {
    constexpr int quarter = speech_activity::span / 4;
    const int start = speech_activity::first_pair(first) + quarter;
    const int end = std::min(pairs - 1, speech_activity::last_pair(last) - quarter);
    return {start, std::max(start, end), 0.0F};
}

void split(const speech_activity& activity, const word_limits& limits, const werd& w,
           std::vector<werd>& out) {
    if (limits.max_pairs <= 0 || w.get_length() <= limits.max_pairs) {
        out.push_back(w);
        return;
    }
    const int least_part = std::max(limits.min_pairs, 1);
    const int first = speech_activity::frame_at(w.get_start() + least_part);
    const int last = std::min(activity.frames() - 1, speech_activity::frame_at(w.get_end() - least_part));
    const int middle = speech_activity::frame_at((w.get_start() + w.get_end()) / 2);
    int best = -1;
    const auto value = [&](int f) { return activity.values[static_cast<std::size_t>(f)]; };
    for (int f = first; f <= last; ++f) {
        // Of equally quiet frames, the one nearest the middle, so that the parts come out even.
        if (best < 0 || value(f) < value(best) ||
            (value(f) == value(best) && std::abs(f - middle) < std::abs(best - middle))) {
            best = f;
        }
    }
    const int at = best < 0 ? -1
                            : std::clamp(speech_activity::first_pair(best) + speech_activity::span / 2,
                                         w.get_start() + least_part, w.get_end() - least_part);
    if (best < 0 || at - w.get_start() < least_part || w.get_end() - at < least_part) {
        out.push_back(w); // too short to split into two words that are kept
        return;
    }
    split(activity, limits, werd(w.get_start(), at, 0.0F), out);
    split(activity, limits, werd(at + 1, w.get_end(), 0.0F), out); // a pair belongs to one word only
}

} // namespace

void split_long_words(const speech_activity& activity, const word_limits& limits, std::vector<werd>& words) {
    std::vector<werd> parts;
    for (const werd& w : words) {
        split(activity, limits, w, parts);
    }
    words = std::move(parts);
}

// How far the quietest tenth of the frames rises above its floors: next to nothing in clean or noisy
// speech, whose pauses lie on the floor, but as much as a word in a low-bitrate codec's noise, which
// empties and refills its bands from frame to frame (a 64 kb/s MP3: 10^4 times more). Then no frame
// could be a pause, and the bounds rise with that flicker.
std::pair<float, float> thresholds_for(const speech_activity& activity) {
    if (activity.values.empty()) {
        return {least_active, least_clearly_active};
    }
    std::vector<float> v = activity.values;
    const auto tenth = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 10);
    std::nth_element(v.begin(), tenth, v.end());
    const float flicker = *tenth;
    if (flicker <= flickering) {
        return {least_active, least_clearly_active}; // noise, however loud, that leaves the pauses alone
    }
    return {std::max(least_active, flicker_margin * flicker),
            std::max(least_clearly_active, clear_margin * flicker)};
}

void locate_words_by_activity(const speech_activity& activity, int pairs, const word_limits& limits,
                              std::vector<werd>& words, std::vector<werd>& pauses, std::ostream& out) {
    out << segmentation_passes::words_text << std::flush;
    const int n = activity.frames();
    const auto a = [&](int f) { return activity.values[static_cast<std::size_t>(f)]; };
    const auto [active, clearly_active] = thresholds_for(activity);
    const int shortest_pause = static_cast<int>(min_pause_seconds * SAMPLE_RATE);
    std::vector<werd> runs;
    for (int f = 0; f < n;) {
        if (a(f) <= active) {
            ++f;
            continue;
        }
        const int first = f;
        bool clear = false;
        for (; f < n && a(f) > active; ++f) {
            clear = clear || a(f) > clearly_active;
        }
        if (!clear) {
            continue; // only faint: a breath, a rustle, the bed's own swell
        }
        const werd run = pairs_of(first, f - 1, pairs);
        if (!runs.empty() && run.get_start() - runs.back().get_end() < shortest_pause) {
            runs.back() = werd(runs.back().get_start(), run.get_end(), 0.0F); // too close for a pause
        } else {
            runs.push_back(run);
        }
    }
    for (const werd& r : runs) {
        if (r.get_length() >= limits.min_pairs) {
            words.push_back(r);
        }
    }
    split_long_words(activity, limits, words);
    out << "done.\n" << segmentation_passes::pauses_text << std::flush;
    for (std::size_t k = 0; k + 1 < words.size(); ++k) {
        const int start = words[k].get_end();
        const int end = words[k + 1].get_start();
        const double seconds = seconds_of(end - start);
        if (seconds > min_pause_seconds && seconds < max_pause_seconds) {
            pauses.emplace_back(start, end, 0.0F);
        }
    }
    out << "done.\n";
}

} // namespace yammo
