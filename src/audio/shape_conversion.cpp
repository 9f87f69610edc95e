/*
 * Takes blocks of stereo pairs, runs them through a rate converter when the output's rate is not
 * 44100, averages the channels when it is not stereo, and hands the result to the next sink.
 * Converted pairs lag behind those taken in, so finish must follow the last take to bring out the
 * converter's tail.
 */
#include "audio/shape_conversion.h"

#include <cmath>

#include "audio/clamp16.h"
#include "audio/resample.h"
#include "audio/sample_rate.h"

namespace yammo {

shape_conversion::shape_conversion(output_shape shape, shape_values values, pair_sink& next,
                                   const std::string& name)
    : shape(shape), values(values), next(next) {
    if (shape.rate != SAMPLE_RATE) {
        to_rate = std::make_unique<rate_converter>(SAMPLE_RATE, shape.rate, 2, name);
    }
}

shape_conversion::~shape_conversion() = default;

void shape_conversion::take(const value* left, const value* right, std::size_t n) {
    if (!to_rate) {
        pass_on(left, right, n);
        return;
    }
    if (values == shape_values::exact) {
        to_rate->convert(left, right, n);
    } else {
        // The caller's values are const, so the clamped ones go into buffers that are kept from
        // block to block.
        in_left.resize(n);
        in_right.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            in_left[k] = clamp16(left[k]);
            in_right[k] = clamp16(right[k]);
        }
        to_rate->convert(in_left.data(), in_right.data(), n);
    }
    pass_converted();
}

void shape_conversion::finish() {
    if (to_rate) {
        to_rate->drain();
        pass_converted();
    }
}

void shape_conversion::pass_converted() {
    const std::vector<float>& left = to_rate->made(0);
    const std::vector<float>& right = to_rate->made(1);
    const std::size_t n = left.size();
    out_left.resize(n);
    out_right.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        out_left[k] = values == shape_values::exact ? left[k] : clamp16(left[k]);
        out_right[k] = values == shape_values::exact ? right[k] : clamp16(right[k]);
    }
    pass_on(out_left.data(), out_right.data(), n);
}

void shape_conversion::pass_on(const value* left, const value* right, std::size_t n) {
    // A short block may leave the converter with nothing made yet; the next sink is then not
    // called.
    if (n == 0) {
        return;
    }
    if (shape.channels == 2) {
        next.take(left, right, n);
        return;
    }
    mixed.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Rounded, 3 and 4 halve to 3.5 and become 4, while -3 and -4 become -4.
        mixed[k] = values == shape_values::exact
                       ? (left[k] + right[k]) / 2
                       : static_cast<value>(std::lround((clamp16(left[k]) + clamp16(right[k])) / 2.0));
    }
    next.take(mixed.data(), mixed.data(), n);
}

} // namespace yammo
