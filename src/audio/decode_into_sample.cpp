#include "audio/decode_into_sample.h"

#include <algorithm>

namespace yammo {

bool decode_into(sample& destination, const ranged_recording& recording, int jobs,
                 const std::function<void(double)>& progress, pair_file* decoded) {
    destination.clear();
    const std::int64_t pairs = converted_length(recording.frames, recording.rate);
    if (decoded != nullptr && decoded->place(pairs, range_first_pairs(recording, jobs))) {
        const auto write = [decoded](std::int64_t first, const std::int16_t* values, std::size_t count) {
            decoded->write_at(first, values, count);
        };
        if (!decode_in_ranges(recording, jobs, write, progress)) {
            decoded->discard();
            return false;
        }
        destination = decoded->finish();
        return true;
    }
    sample::value* to = destination.grow(static_cast<std::size_t>(pairs));
    const auto write = [to](std::int64_t first, const std::int16_t* values, std::size_t count) {
        std::copy(values, values + 2 * count, to + 2 * first);
    };
    return decode_in_ranges(recording, jobs, write, progress);
}

} // namespace yammo
