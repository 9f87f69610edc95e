#pragma once

#include <functional>

#include "audio/parallel_decode.h"
#include "audio/sample.h"

namespace yammo {

// Decodes `recording` in ranges on `jobs` threads into `destination`, in place of what it held. False
// when the file is not as its header says; `destination` then holds nothing of use.
bool decode_into(sample& destination, const ranged_recording& recording, int jobs,
                 const std::function<void(double)>& progress = {});

} // namespace yammo
