#include "synthesis/room_tone_fill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/sample_rate.h"

namespace yammo {

namespace {

// Shorter runs of silence are a waveform passing zero, or too short to hear as a dropout.
constexpr std::int64_t shortest_gap = SAMPLE_RATE * 5 / 1000;
constexpr std::int64_t edge_fade = SAMPLE_RATE * 5 / 1000; // the tone's fade in and out at a gap's edges
constexpr std::size_t loop_crossfade = SAMPLE_RATE / 20;   // where the tone's end runs into its start

} // namespace

room_tone_fill::room_tone_fill(const stretch_reader& stretches, int source, const room_tone& tone,
                               pair_sink& next)
    : next(next) {
    if (tone.length <= static_cast<int>(2 * loop_crossfade)) {
        return; // no room tone: silence stays silence
    }
    std::vector<sample::value> scratch;
    const std::span<const sample::value> held = stretches.stretch(source, tone.start, tone.length, scratch);
    const auto length = static_cast<std::size_t>(tone.length) - loop_crossfade;
    for (std::size_t i = 0; i < length; ++i) {
        double l = held[2 * i];
        double r = held[2 * i + 1];
        if (i < loop_crossfade) {
            // Equal power, as for two stretches of noise that do not correlate.
            const double a = std::numbers::pi / 2 * static_cast<double>(i) / loop_crossfade;
            const std::size_t tail = i + length;
            l = l * std::sin(a) + held[2 * tail] * std::cos(a);
            r = r * std::sin(a) + held[2 * tail + 1] * std::cos(a);
        }
        loop_left.push_back(l);
        loop_right.push_back(r);
    }
}

void room_tone_fill::take(const value* left, const value* right, std::size_t n) {
    // Up to half a step either way rounds to 0, as a gain that lowered a quiet pair leaves it.
    const auto silent = [](value v) { return std::abs(v) <= 0.5; };
    for (std::size_t i = 0; i < n; ++i) {
        if (silent(left[i]) && silent(right[i])) {
            ++gap;
            continue;
        }
        end_gap();
        emit(left[i], right[i]);
    }
}

void room_tone_fill::finish() {
    end_gap();
    flush();
}

void room_tone_fill::end_gap() {
    const bool filled = gap >= shortest_gap && !loop_left.empty();
    const std::int64_t fade = std::min(edge_fade, gap / 2);
    for (std::int64_t k = 0; k < gap; ++k) {
        if (!filled) {
            emit(0, 0);
            continue;
        }
        const std::int64_t from_edge = std::min(k, gap - 1 - k);
        const double ramp =
            from_edge >= fade
                ? 1.0
                : std::pow(std::sin(std::numbers::pi / 2 * static_cast<double>(from_edge) / fade), 2);
        emit(loop_left[phase] * ramp, loop_right[phase] * ramp);
        phase = (phase + 1) % loop_left.size();
    }
    gap = 0;
}

void room_tone_fill::emit(value l, value r) {
    out_left.push_back(l);
    out_right.push_back(r);
    if (out_left.size() >= 4096) {
        flush();
    }
}

void room_tone_fill::flush() {
    if (!out_left.empty()) {
        next.take(out_left.data(), out_right.data(), out_left.size());
        out_left.clear();
        out_right.clear();
    }
}

} // namespace yammo
