#include "audio/resample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <samplerate.h>

namespace {

int to_16(float v) {
    const float scaled = std::nearbyint(v);
    return scaled > 32767.0F ? 32767 : scaled < -32768.0F ? -32768 : static_cast<int>(scaled);
}

} // namespace

sample resample(const sample& source, double from_rate, double to_rate) {
    int error = 0;
    SRC_STATE* state = src_new(SRC_SINC_FASTEST, 2, &error);
    if (state == nullptr) {
        throw std::runtime_error(std::string("cannot convert the sample rate: ") + src_strerror(error));
    }
    const double ratio = to_rate / from_rate;
    const long total = source.getLength();
    // Blocks sized so that neither buffer grows beyond about 64k pairs, whatever the ratio.
    const long block = std::max(1L, std::min(total, static_cast<long>(65536 / std::max(1.0, ratio))));
    std::vector<float> in(2 * static_cast<std::size_t>(block));
    std::vector<float> out(2 * static_cast<std::size_t>(std::ceil(block * ratio) + 64));
    sample result;
    result.reserve(static_cast<std::size_t>(std::ceil(source.getLength() * ratio)) + 64);
    long done = 0;
    for (;;) {
        const long count = std::min(block, total - done);
        for (long k = 0; k < count; ++k) {
            in[2 * k] = static_cast<float>(source.getLeft(static_cast<int>(done + k)));
            in[2 * k + 1] = static_cast<float>(source.getRight(static_cast<int>(done + k)));
        }
        SRC_DATA d{};
        d.data_in = in.data();
        d.input_frames = count;
        d.data_out = out.data();
        d.output_frames = static_cast<long>(out.size() / 2);
        d.src_ratio = ratio;
        d.end_of_input = done + count >= total ? 1 : 0;
        long used = 0;
        // Feed the block, and at the end drain what the filter still holds.
        do {
            d.data_in = in.data() + 2 * used;
            d.input_frames = count - used;
            error = src_process(state, &d);
            if (error != 0) {
                src_delete(state);
                throw std::runtime_error(std::string("cannot convert the sample rate: ") +
                                         src_strerror(error));
            }
            used += d.input_frames_used;
            for (long k = 0; k < d.output_frames_gen; ++k) {
                result.add_pair(to_16(out[2 * k]), to_16(out[2 * k + 1]));
            }
        } while (used < count || (d.end_of_input && d.output_frames_gen > 0));
        done += count;
        if (done >= total) {
            break;
        }
    }
    src_delete(state);
    return result;
}
