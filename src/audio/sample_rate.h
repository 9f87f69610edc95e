#pragma once

namespace yammo {

// Pairs a second: every recording is held at this rate, whatever its file's, and every output is made at it.
constexpr int SAMPLE_RATE = 44100;

} // namespace yammo
