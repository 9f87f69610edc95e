#pragma once

#include <memory>

#include "analysis/segmenter.h"

namespace yammo {

// The words the speech recogniser hears, with their texts, and the gaps between them as pauses.
std::unique_ptr<segmenter> open_recogniser_segmenter(const segmenter_settings& settings);

} // namespace yammo
