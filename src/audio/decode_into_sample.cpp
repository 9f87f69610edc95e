/*
 * Fills a sample with a recording's pairs, decoded in ranges on several threads, either through a
 * pair_file or straight into memory. decode_into() works out the length first, so that each range
 * can be written at its final place whatever order the ranges finish in. converted_to_44100()
 * presents pairs already in memory as such a recording and sends them down the same path.
 */
#include "audio/decode_into_sample.h"

#include <algorithm>
#include <stdexcept>

#include "audio/mapped_wav.h"

namespace yammo {

bool decode_into(sample& destination, const ranged_recording& recording, int jobs,
                 const std::function<void(double)>& progress, pair_file* decoded) {
    destination.clear();
    const std::int64_t pairs = converted_length(recording.frames, recording.rate, recording.pair_rate());
    // Where place() returns false, decoding falls back to the sample's own memory below.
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
        // Positions count pairs and the buffer counts values: 50 pairs from pair 100 fill values
        // 200 to 299.
        std::copy(values, values + 2 * count, to + 2 * first);
    };
    return decode_in_ranges(recording, jobs, write, progress);
}

sample converted_to_44100(const sample& source, bool mono, int jobs, const std::string& name) {
    if (source.rate() == SAMPLE_RATE) {
        return source;
    }
    sample flat; // what the readers read: the pairs in one piece
    if (source.where().source != nullptr) {
        flat.append(source);
    }
    const sample& from = flat.getLength() > 0 ? flat : source;
    const ranged_recording recording{
        [&from] {
            // Each reader borrows the pairs instead of copying them, so from has to outlive the
            // decoding; it does, being source or the local flat.
            sample borrowed =
                sample::borrowing(from.pair_values(), static_cast<std::size_t>(from.getLength()), nullptr);
            borrowed.set_rate(from.rate());
            return mapped_wav_frames(std::move(borrowed));
        },
        from.getLength(), from.rate(), mono};
    // Through a file, as a recording converted as it is read is, so that it is not held in anonymous memory.
    pair_file spool(name);
    sample converted;
    if (!decode_into(converted, recording, jobs, {}, &spool)) {
        throw std::logic_error("pairs in memory that do not read back as they are");
    }
    return converted;
}

} // namespace yammo
