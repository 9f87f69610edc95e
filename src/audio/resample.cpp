/*
 * Turns decoded pairs at one rate into pairs at another through libsoxr, and routes each decoded
 * block to its destination. The converter splits interleaved pairs into one float buffer per
 * channel, runs them through the filter in slices, then either clamps the result back into 16-bit
 * pairs or leaves it as floats for the caller to read. Input must come in order, and a final drain
 * is needed to get the pairs the filter still holds. On top of this, decoding_target chooses
 * between direct decoding, conversion and writing to a pair_file.
 */
#include "audio/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <soxr.h>

#include "audio/sample_rate.h"
#include "error.h"

#include "audio/clamp16.h"

namespace yammo {

struct rate_converter::state {
    soxr_t soxr = nullptr;
    int count = 2; // channels converted: a mono recording's pairs hold one
    // Pairs out for each pair in, such as 44100 / 48000 = 0.91875; used only to size buffers.
    double ratio = 1;
    // For a mono recording the second buffer of each stays empty.
    std::array<std::vector<float>, 2> in;
    std::array<std::vector<float>, 2> out;
    bool draining = false;

    ~state() {
        if (soxr != nullptr) {
            soxr_delete(soxr);
        }
    }

    // Converts the first `frames` values of each `in`, or drains the filter when `draining`, into `out`.
    // The input goes in small slices: handed a large one, libsoxr grows its buffers to hold it all.
    soxr_error_t step(std::size_t frames) {
        constexpr std::size_t slice = 8192;
        const auto channels = static_cast<std::size_t>(count);
        for (std::size_t c = 0; c < channels; ++c) {
            out[c].clear();
            out[c].reserve(static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 4096);
        }
        std::size_t used = 0;
        // Feeding ends once libsoxr has taken every value; a drain has no input to count, so it
        // ends at the first call that makes nothing.
        while (draining || used < frames) {
            const std::size_t n = draining ? 0 : std::min(slice, frames - used);
            // Spare room beyond the expected output: a full slice from 48000 to 44100 gets 7527 +
            // 1024 = 8551 values.
            const std::size_t room =
                static_cast<std::size_t>(std::ceil(static_cast<double>(n) * ratio)) + 1024;
            const std::size_t at = out[0].size();
            std::array<const float*, 2> from{};
            std::array<float*, 2> to{};
            for (std::size_t c = 0; c < channels; ++c) {
                // Resizing may move the buffer, so its pointer is taken afterwards.
                out[c].resize(at + room);
                from[c] = in[c].data() + used;
                to[c] = out[c].data() + at;
            }
            std::size_t taken = 0;
            std::size_t made = 0;
            const soxr_error_t error =
                soxr_process(soxr, draining ? nullptr : from.data(), n, &taken, to.data(), room, &made);
            // Cuts the unused room off again, before the error check too, so that `out` holds just
            // what was made and the next slice continues right after it.
            for (std::size_t c = 0; c < channels; ++c) {
                out[c].resize(at + made);
            }
            if (error != nullptr) {
                return error;
            }
            // libsoxr may take less than it was offered; the rest is offered again next time
            // round.
            used += taken;
            if (draining && made == 0) {
                break;
            }
        }
        return nullptr;
    }
};

// The threshold for the low quality is inclusive: going to 44100, a source at 11025 gets it and
// one at 12000 does not.
rate_converter::rate_converter(double from_rate, double to_rate, int channels, const std::string& name)
    : name(name), s(std::make_unique<state>()) {
    // Both channels in one converter, each in a buffer of its own, as the pairs hold them. On one
    // thread: libsoxr's own (OpenMP) gained nothing on two, and on every core spun for 140 s of CPU
    // on a busy machine; a file that seeks is converted in ranges on every core instead.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    // A large step up has nothing above the source's band to keep: the low quality does that as well
    // as the high one, at a fraction of the cost.
    const soxr_quality_spec_t quality = soxr_quality_spec(to_rate >= 4 * from_rate ? SOXR_LQ : SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    s->count = channels == 1 ? 1 : 2;
    s->ratio = to_rate / from_rate;
    soxr_error_t error = nullptr;
    s->soxr =
        soxr_create(from_rate, to_rate, static_cast<unsigned>(s->count), &error, &io, &quality, &runtime);
    if (error != nullptr) {
        throw yammo_error(name, std::string("cannot convert the sample rate: ") + error);
    }
}

// Defined here because unique_ptr needs the complete `state` to delete it.
rate_converter::~rate_converter() = default;

void rate_converter::start_again() {
    if (const soxr_error_t error = soxr_clear(s->soxr); error != nullptr) {
        throw yammo_error(name, std::string("cannot convert the sample rate: ") + error);
    }
    // Left set, the flag would make the next step() pass no input and drop the new recording's
    // values.
    s->draining = false;
}

void rate_converter::step(std::size_t frames) {
    if (const soxr_error_t error = s->step(frames); error != nullptr) {
        throw yammo_error(name, std::string("cannot convert the sample rate: ") + error);
    }
}

void rate_converter::run(std::size_t frames, sample& destination) {
    step(frames);
    const std::vector<float>& left = s->out[0];
    const std::size_t made = left.size();
    sample::value* to = destination.grow(made);
    for (std::size_t k = 0; k < made; ++k) {
        to[2 * k] = clamp16<float>(left[k]);
        // With one channel converted, the right value repeats the left one already clamped.
        to[2 * k + 1] = s->count == 2 ? clamp16<float>(s->out[1][k]) : to[2 * k];
    }
}

void rate_converter::convert(const sample& block, sample& destination) {
    const auto n = static_cast<std::size_t>(block.getLength());
    if (n == 0) {
        return;
    }
    const sample::value* values = block.pair_values();
    for (int c = 0; c < s->count; ++c) {
        std::vector<float>& in = s->in[static_cast<std::size_t>(c)];
        in.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            in[k] = values[2 * k + static_cast<std::size_t>(c)];
        }
    }
    run(n, destination);
}

void rate_converter::finish(sample& destination) {
    // The flag stays set, so later input is ignored until start_again().
    s->draining = true;
    run(0, destination);
}

void rate_converter::convert(const double* left, const double* right, std::size_t n) {
    const std::array<const double*, 2> from{left, right};
    for (std::size_t c = 0; c < static_cast<std::size_t>(s->count); ++c) {
        std::vector<float>& in = s->in[c];
        in.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            in[k] = static_cast<float>(from[c][k]);
        }
    }
    step(n);
}

void rate_converter::drain() {
    s->draining = true;
    step(0);
}

// `channel` is 0 or 1 and is not checked; when one channel is converted, 1 gives an empty vector.
const std::vector<float>& rate_converter::made(int channel) const {
    return s->out[static_cast<std::size_t>(channel)];
}

sample resample(const sample& source, double from_rate, double to_rate, const std::string& name) {
    rate_converter converter(from_rate, to_rate, 2, name);
    sample result;
    // The expected length rounded up, with 64 pairs to spare, so that appending seldom has to
    // reallocate.
    result.reserve(static_cast<std::size_t>(std::ceil(source.getLength() * to_rate / from_rate)) + 64);
    converter.convert(source, result);
    converter.finish(result);
    return result;
}

decoding_target::decoding_target(int file_rate, int channels, const std::string& name, sample& destination,
                                 pair_file* spool, bool keep_rate)
    : destination(destination), spool(spool) {
    if (file_rate != SAMPLE_RATE && !keep_rate) {
        converter.emplace(file_rate, SAMPLE_RATE, channels, name);
        // 8000 gives 5.5125, while 96000 gives 1, because a step down never counts as less than 1.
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

// When next() handed out the destination itself, `block` is unused and there is no file, so this
// does nothing.
void decoding_target::take() {
    if (!converter) {
        spill(block);
        return;
    }
    // With a file, the converted pairs pass through `converted`, which spill() empties after each
    // write; without one they are appended to the destination directly.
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
    // Comes after the converter's last pairs are written, since the destination is replaced by
    // what the file returns.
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
