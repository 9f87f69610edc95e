/*
 * Reduces a recording to levels of peaks, each coarser than the last, and encodes such bytes as
 * base64. Only the finest level reads the recording; every later one is folded from the level
 * before it, so the cost of the others is small. Highs and lows go through separate roundings,
 * which keep them on their own side of zero.
 */
#include "report/waveform_peaks.h"

#include <algorithm>

namespace yammo {

namespace {

// A value of 1 gives 1, 256 gives 1 and 257 gives 2; 32767 would round up to 128, which the clamp
// brings back to 127.
std::int8_t high_of(int v) {
    return static_cast<std::int8_t>(std::clamp((v + 255) / 256, 0, 127)); // v >= 0: rounded up
}

// The division is done on the negated value because integer division truncates towards zero: -1
// gives -1, and -32768 gives -128, which still fits.
std::int8_t low_of(int v) {
    return static_cast<std::int8_t>(std::clamp(-((-v + 255) / 256), -128, 0)); // v <= 0: rounded down
}

peak_level finest_level(const sample& recording, int pairs_per_bin) {
    const std::int64_t length = recording.getLength();
    // Rounded up, so that pairs left over at the end get a shorter bin of their own; an empty
    // recording has no bins.
    const std::size_t bins = static_cast<std::size_t>((length + pairs_per_bin - 1) / pairs_per_bin);
    peak_level level{pairs_per_bin, std::vector<std::int8_t>(bins), std::vector<std::int8_t>(bins)};
    const bool contiguous = recording.where().count == 0;
    const sample::value* values = contiguous ? recording.pair_values() : nullptr;
    for (std::size_t b = 0; b < bins; ++b) {
        const std::int64_t from = static_cast<std::int64_t>(b) * pairs_per_bin;
        const std::int64_t to = std::min(length, from + pairs_per_bin);
        int high = 0;
        int low = 0;
        if (values != nullptr) {
            // Each pair takes two values in a row, so bin 1 of 32 pairs reads values 64 to 127.
            for (std::int64_t v = 2 * from; v < 2 * to; ++v) {
                high = std::max<int>(high, values[v]);
                low = std::min<int>(low, values[v]);
            }
        } else {
            for (auto i = static_cast<int>(from); i < to; ++i) {
                high = std::max({high, recording.getLeft(i), recording.getRight(i)});
                low = std::min({low, recording.getLeft(i), recording.getRight(i)});
            }
        }
        level.highs[b] = high_of(high);
        level.lows[b] = low_of(low);
    }
    return level;
}

peak_level coarser(const peak_level& finer, int step) {
    const std::size_t bins =
        (finer.highs.size() + static_cast<std::size_t>(step) - 1) / static_cast<std::size_t>(step);
    // The new bins start at 0, which cannot hide a peak, as highs are never below it nor lows
    // above it.
    peak_level level{finer.pairs_per_bin * step, std::vector<std::int8_t>(bins),
                     std::vector<std::int8_t>(bins)};
    for (std::size_t b = 0; b < finer.highs.size(); ++b) {
        const std::size_t to = b / static_cast<std::size_t>(step);
        level.highs[to] = std::max(level.highs[to], finer.highs[b]);
        level.lows[to] = std::min(level.lows[to], finer.lows[b]);
    }
    return level;
}

} // namespace

std::vector<peak_level> waveform_peaks(const sample& recording, const peak_sizes& sizes) {
    const auto length = static_cast<std::size_t>(recording.getLength());
    int pairs = std::max(1, sizes.finest_pairs);
    // An hour at 44100 Hz has 158760000 pairs: with the default sizes, bins of 32 and 64 pairs are
    // too many, and 128 gives 1240313 bins.
    while (length / static_cast<std::size_t>(pairs) > sizes.most_bins) {
        pairs *= 2;
    }
    std::vector<peak_level> levels;
    levels.push_back(finest_level(recording, pairs));
    // That hour goes on to 310079, 77520, 19380 and 4845 bins, and stops there because a quarter
    // of 4845 is below 2048. The step has to be at least 2 for the levels to shrink and the loop
    // to end.
    while (levels.back().highs.size() / static_cast<std::size_t>(sizes.step) >= sizes.fewest_bins) {
        levels.push_back(coarser(levels.back(), sizes.step));
    }
    return levels;
}

std::string base64_of(const std::vector<std::int8_t>& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto byte = [&](std::size_t k) {
            // The cast through an unsigned byte keeps a negative value from spreading its sign
            // bits over the group; past the end, zeros fill it up.
            return k < bytes.size() ? static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[k])) : 0U;
        };
        const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        const std::size_t present = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 4; ++k) {
            // A group of n bytes needs n + 1 characters and is padded to four: a lone -1 becomes
            // /w==.
            text += k <= present ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

} // namespace yammo
