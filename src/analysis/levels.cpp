#include "analysis/levels.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/segmentation.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

constexpr double floor_quantile = 0.10;
constexpr double speech_quantile = 0.90;
constexpr double clearly_above_floor = 2.0; // 6 dB: what counts towards the speech level
constexpr double below_speech = 16.0;       // 24 dB
constexpr double above_floor =
    1.4; // 3 dB: what a word loses below it costs more than a noisy chunk   // 6 dB

int quantile(std::vector<int> values, double q) {
    const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

} // namespace

int noise_floor_of(std::vector<int> chunk_peaks) {
    return chunk_peaks.empty() ? 0 : quantile(std::move(chunk_peaks), floor_quantile);
}

levels estimate_levels(const speech_band& band, int pairs) {
    std::vector<int> peaks(static_cast<std::size_t>(pairs / chunk_pairs));
    constexpr std::size_t chunks_per_task = 256; // about 5 s
    parallel_for((peaks.size() + chunks_per_task - 1) / chunks_per_task, [&](std::size_t task) {
        for (std::size_t k = task * chunks_per_task; k < std::min(peaks.size(), (task + 1) * chunks_per_task);
             ++k) {
            const int start = static_cast<int>(k) * chunk_pairs;
            peaks[k] = band.peak(start, start + chunk_pairs - 1);
        }
    });
    if (peaks.empty()) {
        return {};
    }
    levels l;
    l.noise_floor = noise_floor_of(peaks);
    // Only chunks well above the floor speak, so a recording that is mostly silence still has a speech level.
    std::vector<int> loud;
    for (const int p : peaks) {
        if (p > clearly_above_floor * l.noise_floor) {
            loud.push_back(p);
        }
    }
    l.speech = loud.empty() ? l.noise_floor : quantile(loud, speech_quantile);
    const double floor = l.noise_floor;
    const double speech = l.speech;
    const double bound =
        std::max(speech / below_speech, std::min(floor * above_floor, std::sqrt(floor * speech)));
    l.bound = std::max(1, static_cast<int>(std::lround(bound)));
    l.hysteresis = l.noise_floor;
    return l;
}

} // namespace yammo
