#include "audio/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <soxr.h>

#include "audio/sample_rate.h"
#include "error.h"

#include "audio/clamp16.h"

namespace yammo {

namespace {

struct channel {
    soxr_t soxr = nullptr;
    double ratio = 1;
    std::vector<float> in;
    std::vector<float> out;
    soxr_error_t error = nullptr;

    // Converts the first `frames` values of `in`, or drains the filter when `draining`, into `out`.
    // The input goes in small slices: handed a large one, libsoxr grows its buffers to hold it all.
    void step(std::size_t frames, bool draining) {
        constexpr std::size_t slice = 8192;
        out.clear();
        out.reserve(static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 4096);
        std::size_t used = 0;
        while (error == nullptr && (draining || used < frames)) {
            const std::size_t n = draining ? 0 : std::min(slice, frames - used);
            const std::size_t room =
                static_cast<std::size_t>(std::ceil(static_cast<double>(n) * ratio)) + 1024;
            const std::size_t at = out.size();
            out.resize(at + room);
            std::size_t taken = 0;
            std::size_t made = 0;
            error = soxr_process(soxr, draining ? nullptr : in.data() + used, n, &taken, out.data() + at,
                                 room, &made);
            out.resize(at + made);
            used += taken;
            if (draining && made == 0) {
                break;
            }
        }
    }
};

} // namespace

struct rate_converter::state {
    int count = 2;
    std::array<channel, 2> channels;
    bool draining = false;
};

rate_converter::rate_converter(double from_rate, double to_rate, int channels, const std::string& name)
    : name(name), s(std::make_unique<state>()) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // A large step up has nothing above the source's band to keep: the low quality does that as well
    // as the high one, at a fraction of the cost.
    const soxr_quality_spec_t quality = soxr_quality_spec(to_rate >= 4 * from_rate ? SOXR_LQ : SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    s->count = channels == 1 ? 1 : 2;
    for (int c = 0; c < s->count; ++c) {
        s->channels[static_cast<std::size_t>(c)].ratio = to_rate / from_rate;
        soxr_error_t error = nullptr;
        s->channels[static_cast<std::size_t>(c)].soxr =
            soxr_create(from_rate, to_rate, 1, &error, &io, &quality, &runtime);
        if (error != nullptr) {
            throw yammo_error(name, std::string("cannot convert the sample rate: ") + error);
        }
    }
}

rate_converter::~rate_converter() {
    for (channel& c : s->channels) {
        if (c.soxr != nullptr) {
            soxr_delete(c.soxr);
        }
    }
}

void rate_converter::run(std::size_t frames, sample& destination) {
    channel& left = s->channels[0];
    channel& right = s->channels[1];
    // A thread costs about as much as converting a few thousand values, so small blocks do without.
    if (s->count == 2 && static_cast<double>(frames) * left.ratio >= 32768) {
        // The right channel on a thread of its own; where none can be started, after the left.
        std::thread beside;
        try {
            beside = std::thread([&] { right.step(frames, s->draining); });
        } catch (const std::system_error&) {
            right.step(frames, s->draining);
        }
        left.step(frames, s->draining);
        if (beside.joinable()) {
            beside.join();
        }
    } else {
        left.step(frames, s->draining);
        if (s->count == 2) {
            right.step(frames, s->draining);
        }
    }
    for (const channel* c : {&left, &right}) {
        if (c->error != nullptr) {
            throw yammo_error(name, std::string("cannot convert the sample rate: ") + c->error);
        }
    }
    // Both filters are alike and take the same input, so they make the same number of values.
    const std::size_t made = left.out.size();
    sample::value* to = destination.grow(made);
    for (std::size_t k = 0; k < made; ++k) {
        to[2 * k] = clamp16<float>(left.out[k]);
        to[2 * k + 1] = s->count == 2 ? clamp16<float>(right.out[k]) : to[2 * k];
    }
}

void rate_converter::convert(const sample& block, sample& destination) {
    const auto n = static_cast<std::size_t>(block.getLength());
    if (n == 0) {
        return;
    }
    const sample::value* values = block.pair_values();
    for (int c = 0; c < s->count; ++c) {
        std::vector<float>& in = s->channels[static_cast<std::size_t>(c)].in;
        in.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            in[k] = values[2 * k + static_cast<std::size_t>(c)];
        }
    }
    run(n, destination);
}

void rate_converter::finish(sample& destination) {
    s->draining = true;
    run(0, destination);
}

sample resample(const sample& source, double from_rate, double to_rate, const std::string& name) {
    rate_converter converter(from_rate, to_rate, 2, name);
    sample result;
    result.reserve(static_cast<std::size_t>(std::ceil(source.getLength() * to_rate / from_rate)) + 64);
    converter.convert(source, result);
    converter.finish(result);
    return result;
}

decoding_target::decoding_target(int file_rate, int channels, const std::string& name, sample& destination,
                                 pair_file* spool)
    : destination(destination), spool(spool) {
    if (file_rate != SAMPLE_RATE) {
        converter.emplace(file_rate, SAMPLE_RATE, channels, name);
        growth_ = std::max(1.0, double{SAMPLE_RATE} / std::max(1, file_rate));
    }
}

sample& decoding_target::next() {
    if (!converter && spool == nullptr) {
        return destination;
    }
    block.clear();
    return block;
}

void decoding_target::take() {
    if (!converter) {
        spill(block);
        return;
    }
    sample& made = spool != nullptr ? converted : destination;
    converter->convert(block, made);
    spill(made);
}

void decoding_target::finish() {
    if (converter) {
        sample& made = spool != nullptr ? converted : destination;
        converter->finish(made);
        spill(made);
    }
    if (spool != nullptr) {
        destination = spool->finish();
    }
}

std::int64_t decoding_target::length() const {
    return spool != nullptr ? spool->length() : destination.getLength();
}

void decoding_target::reserve(std::size_t pairs) {
    if (spool == nullptr) {
        destination.reserve(pairs);
    }
}

void decoding_target::spill(sample& made) {
    if (spool != nullptr) {
        spool->write(made);
        made.clear();
    }
}

} // namespace yammo
