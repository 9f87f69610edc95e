#include "audio/resample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <soxr.h>

namespace {

int to_16(float v) {
    const float scaled = std::nearbyint(v);
    return scaled > 32767.0F ? 32767 : scaled < -32768.0F ? -32768 : static_cast<int>(scaled);
}

} // namespace

struct rate_converter::state {
    soxr_t soxr = nullptr;
    double ratio = 1;
    std::vector<float> in;
    std::vector<float> out;
};

rate_converter::rate_converter(double from_rate, double to_rate) : s(std::make_unique<state>()) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // A large step up has nothing above the source's band to keep: the low quality does that as well
    // as the high one, at a fraction of the cost.
    const soxr_quality_spec_t quality = soxr_quality_spec(to_rate >= 4 * from_rate ? SOXR_LQ : SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    s->soxr = soxr_create(from_rate, to_rate, 2, &error, &io, &quality, &runtime);
    if (error != nullptr) {
        throw std::runtime_error(std::string("cannot convert the sample rate: ") + error);
    }
    s->ratio = to_rate / from_rate;
}

rate_converter::~rate_converter() {
    soxr_delete(s->soxr);
}

void rate_converter::run(const float* in, std::size_t frames, sample& destination) {
    std::size_t used_total = 0;
    // With no input left (`in` null), the filter is drained until it gives no more.
    for (;;) {
        // Bounded whatever the ratio, so that a large step up never needs a large buffer.
        const std::size_t room = std::min<std::size_t>(
            65536, static_cast<std::size_t>(std::ceil((frames - used_total) * s->ratio)) + 1024);
        s->out.resize(2 * room);
        std::size_t used = 0;
        std::size_t made = 0;
        const soxr_error_t error = soxr_process(s->soxr, in == nullptr ? nullptr : in + 2 * used_total,
                                                frames - used_total, &used, s->out.data(), room, &made);
        if (error != nullptr) {
            throw std::runtime_error(std::string("cannot convert the sample rate: ") + error);
        }
        used_total += used;
        const auto [left, right] = destination.grow(made);
        for (std::size_t k = 0; k < made; ++k) {
            left[k] = to_16(s->out[2 * k]);
            right[k] = to_16(s->out[2 * k + 1]);
        }
        if ((in != nullptr && used_total >= frames) || (in == nullptr && made == 0)) {
            return;
        }
    }
}

void rate_converter::convert(const sample& block, sample& destination) {
    const auto n = static_cast<std::size_t>(block.getLength());
    s->in.resize(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        s->in[2 * k] = static_cast<float>(block.getLeft(static_cast<int>(k)));
        s->in[2 * k + 1] = static_cast<float>(block.getRight(static_cast<int>(k)));
    }
    if (n > 0) {
        run(s->in.data(), n, destination);
    }
}

void rate_converter::finish(sample& destination) {
    run(nullptr, 0, destination);
}

sample resample(const sample& source, double from_rate, double to_rate) {
    rate_converter converter(from_rate, to_rate);
    sample result;
    result.reserve(static_cast<std::size_t>(std::ceil(source.getLength() * to_rate / from_rate)) + 64);
    converter.convert(source, result);
    converter.finish(result);
    return result;
}
