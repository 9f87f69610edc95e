/*
 * Measures how loud each word piece is, derives a gain in dB for each piece, and applies those
 * gains to the pairs as they stream past. The gains are worked out for the whole plan first, since
 * the median needs every audible word. The stage then follows the output position across calls,
 * moving through the pieces in order and easing from one gain to the next.
 */
#include "synthesis/word_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include <ebur128.h>

#include "audio/sample_rate.h"

namespace yammo {

namespace {

// At 44100 pairs a second this is 220, the half pair dropped.
constexpr std::int64_t ramp_pairs = SAMPLE_RATE * 5 / 1000;

// The K-weighted loudness of a stretch of a recording, in LUFS, ungated: -inf for silence.
double stretch_loudness(const stretch_reader& stretches, int source, std::int64_t start, std::int64_t end,
                        std::vector<sample::value>& scratch) {
    // Both bounds are inclusive, hence the - 1 and + 1; a stretch wholly outside the recording
    // ends up with end before start and counts as silence.
    start = std::max<std::int64_t>(start, 0);
    end = std::min(end, stretches.pairs(source) - 1);
    if (end < start) {
        return -std::numeric_limits<double>::infinity();
    }
    const auto n = static_cast<std::size_t>(end - start + 1);
    const std::span<const sample::value> frames =
        stretches.stretch(source, start, static_cast<std::int64_t>(n), scratch);
    // The short-term mode's 3 s window holds any word; a longer stretch is measured over its last 3 s.
    // (Setting a longer window is slow in libebur128 1.2.)
    ebur128_state* meter = ebur128_init(2, SAMPLE_RATE, EBUR128_MODE_S);
    // The + 1 covers the part of a millisecond the division drops and keeps the window above zero:
    // 30 pairs give 0 + 1 = 1 ms.
    const auto window_ms = std::min<unsigned long>(n * 1000 / SAMPLE_RATE + 1, 3000);
    ebur128_add_frames_short(meter, frames.data(), n);
    // Stays at -inf if the meter gives no result, which the caller treats like silence.
    double lufs = -std::numeric_limits<double>::infinity();
    ebur128_loudness_window(meter, window_ms, &lufs);
    ebur128_destroy(&meter);
    return lufs;
}

} // namespace

std::vector<double> word_level_gains(const stretch_reader& stretches,
                                     const std::vector<output_piece>& pieces) {
    std::vector<double> loudness(pieces.size(), -std::numeric_limits<double>::infinity());
    std::vector<double> heard;
    std::vector<sample::value> scratch;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].is_word && !pieces[k].is_silence) {
            loudness[k] = stretch_loudness(stretches, pieces[k].source, pieces[k].input_start,
                                           pieces[k].input_end, scratch);
            // Silent words are kept out of the median, which they would drag down, and their own
            // gain stays 0.
            if (std::isfinite(loudness[k])) {
                heard.push_back(loudness[k]);
            }
        }
    }
    std::vector<double> gains(pieces.size(), 0);
    if (heard.empty()) {
        return gains;
    }
    // Reorders only `heard`; `loudness` stays in piece order for the next loop. With an even count
    // the upper middle value is taken: -30, -24, -20, -18 give -20.
    std::nth_element(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(heard.size() / 2),
                     heard.end());
    const double median = heard[heard.size() / 2];
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (std::isfinite(loudness[k])) {
            // With a median of -20, a word at -26 gets +6 dB, and one at -40 would need +20 but
            // gets 12.
            gains[k] = std::clamp(median - loudness[k], -level_range_db, level_range_db);
        }
    }
    // A pause between two words goes with both.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].is_word || pieces[k].is_silence) {
            continue;
        }
        double sum = 0;
        int words = 0;
        // Tests j before lowering it, so the unsigned index stops after piece 0 instead of
        // wrapping round.
        for (std::size_t j = k; j-- > 0;) {
            if (pieces[j].is_word) {
                sum += gains[j];
                ++words;
                break;
            }
        }
        for (std::size_t j = k + 1; j < pieces.size(); ++j) {
            if (pieces[j].is_word) {
                sum += gains[j];
                ++words;
                break;
            }
        }
        // Neighbours at +6 and -2 give +2; a pause with a word on one side only takes that word's
        // gain.
        gains[k] = words > 0 ? sum / words : 0;
    }
    return gains;
}

// Holds `pieces` and `next` by reference, so both must outlive the stage.
level_stage::level_stage(const std::vector<output_piece>& pieces, const std::vector<double>& gains_db,
                         pair_sink& next)
    : pieces(pieces), next(next) {
    for (const double db : gains_db) {
        gains.push_back(std::pow(10.0, db / 20));
    }
    // Starting at the first piece's own gain makes its ramp flat, so the output doesn't open with
    // a fade.
    from = gains.empty() ? 1 : gains[0];
}

double level_stage::gain_at(std::int64_t pair) const {
    const std::int64_t into = pair - pieces[piece].output_start;
    const double t = std::clamp(static_cast<double>(into) / ramp_pairs, 0.0, 1.0);
    // A half cosine, level at both ends: from 1 to 2 it gives 1 at the start, 1.5 halfway and 2
    // from the ramp's end on.
    return from + (gains[piece] - from) * (0.5 - 0.5 * std::cos(std::numbers::pi * t));
}

void level_stage::take(const value* left, const value* right, std::size_t n) {
    out_left.resize(n);
    out_right.resize(n);
    for (std::size_t i = 0; i < n; ++i, ++at) {
        // A loop rather than a single test, so pieces starting at the same pair are all passed; it
        // relies on output_start never falling.
        while (piece + 1 < pieces.size() && at >= pieces[piece + 1].output_start) {
            // The ramp into the next piece starts from wherever the gain has got to.
            from = gain_at(at);
            // Must come after the gain is read, since gain_at works from the current piece. A
            // piece shorter than the ramp thus hands over a half-finished gain without a jump.
            ++piece;
        }
        // With no pieces at all the sound passes through unchanged.
        const double g = piece < pieces.size() ? gain_at(at) : 1.0;
        out_left[i] = left[i] * g;
        out_right[i] = right[i] * g;
    }
    next.take(out_left.data(), out_right.data(), n);
}

} // namespace yammo
