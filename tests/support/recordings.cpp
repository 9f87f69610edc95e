/*
 * Builds stereo test sound pair by pair, 44100 pairs to the second: tones between quiet gaps, a
 * steady chord, or the curve a caller's function gives.
 */
#include "support/recordings.h"

#include <cmath>
#include <numbers>

namespace yammo {

sample tone_recording() {
    const double pitches[] = {150, 250, 400, 600, 900, 1300, 700, 200};
    sample s;
    const auto silence = [&s](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
            // The ramp follows the whole recording's length, not the gap's own start, and skips
            // zero: pair 1500 would get 1 + 1500 % 1499 = 2.
            const int v = 1 + s.getLength() % 1499;
            s.add_pair(v, v);
        }
    };
    silence(0.3);
    for (int k = 0; k < 16; ++k) {
        const double f = pitches[k % 8];
        const int n = static_cast<int>((0.4 + 0.05 * (k % 4)) * 44100);
        for (int i = 0; i < n; ++i) {
            const int v = static_cast<int>(8000 * std::sin(2 * std::numbers::pi * f * i / 44100.0));
            // Right is left inverted, so a measure that adds the channels gets zero here.
            s.add_pair(v, -v);
        }
        silence(0.1 + 0.04 * (k % 5));
    }
    return s;
}

sample tone_band(double seconds) {
    sample s;
    for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
        double v = 0;
        for (int k = 0; k < 8; ++k) {
            // Phase k keeps the eight tones from all starting at zero; at 1100 each, their sum
            // stays within 8800.
            v += std::sin(2 * std::numbers::pi * (600 + 257 * k) * i / 44100.0 + k);
        }
        const int value = static_cast<int>(std::lround(1100 * v));
        s.add_pair(value, value);
    }
    return s;
}

sample bed_alone(double (*bed)(int pair), double seconds) {
    sample s;
    for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
        const int value = static_cast<int>(std::lround(3300 * bed(i)));
        s.add_pair(value, value);
    }
    return s;
}

} // namespace yammo
