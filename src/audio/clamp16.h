#pragma once

#include <cstdint>

namespace yammo {

// The nearest 16-bit value to `v` (ties to even, as rounding in the default mode does), the extreme
// one beyond either end, and 0 for NaN. Plain arithmetic, so that a loop over it vectorises: adding
// 1.5 * 2^(mantissa bits) leaves no fraction bits to round.
template <class Real> std::int16_t clamp16(Real v) {
    constexpr Real round_off = sizeof(Real) == sizeof(float) ? Real(12582912.0) : Real(6755399441055744.0);
    const Real clamped = v >= Real(32767)    ? Real(32767)
                         : v <= Real(-32768) ? Real(-32768)
                         : v == v            ? v
                                             : Real(0);
    return static_cast<std::int16_t>((clamped + round_off) - round_off);
}

} // namespace yammo
