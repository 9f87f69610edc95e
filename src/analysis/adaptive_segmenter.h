#pragma once

#include <memory>

#include "analysis/segmenter.h"

namespace yammo {

// The adaptive analysis (-t auto): words where the activity rises above the recording's steady floor,
// their crossings counted on the speech band, with the levels it measured there.
std::unique_ptr<segmenter> open_adaptive_segmenter(const segmenter_settings& settings);

} // namespace yammo
