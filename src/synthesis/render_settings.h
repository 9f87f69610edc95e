#pragma once

#include <optional>

#include "synthesis/loudness.h"

namespace yammo {

// How the planned pieces are rendered before they are written. Gaps filled with room tone are asked for
// among the analysis settings, since the analysis finds the tone.
struct render_settings {
    std::optional<loudness_setting> loudness; // the output's loudness and peaks set; none: as spliced
    bool level = false;                       // the word pieces evened to their median loudness
};

} // namespace yammo
