#include "audio/decode_into_sample.h"

namespace yammo {

bool decode_into(sample& destination, const ranged_recording& recording, int jobs,
                 const std::function<void(double)>& progress) {
    destination.clear();
    const auto pairs = static_cast<std::size_t>(converted_length(recording.frames, recording.rate));
    const auto [left, right] = destination.grow(pairs);
    const auto write = [left, right](std::int64_t first, const std::int16_t* values, std::size_t count) {
        const auto at = static_cast<std::size_t>(first);
        for (std::size_t k = 0; k < count; ++k) {
            left[at + k] = values[2 * k];
            right[at + k] = values[2 * k + 1];
        }
    };
    return decode_in_ranges(recording, jobs, write, progress);
}

} // namespace yammo
