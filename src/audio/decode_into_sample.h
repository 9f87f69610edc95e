#pragma once

#include <functional>
#include <string>

#include "audio/mapped_pairs.h"
#include "audio/parallel_decode.h"
#include "audio/sample.h"

namespace yammo {

// Decodes `recording` in ranges on `jobs` threads into `destination`, in place of what it held: through
// `decoded`, when given, which is then mapped as `destination` (its ranges in files of their own, so that
// the threads do not queue on one file's lock). False when the file is not as its header says;
// `destination` and `decoded` then hold nothing of use.
bool decode_into(sample& destination, const ranged_recording& recording, int jobs,
                 const std::function<void(double)>& progress = {}, pair_file* decoded = nullptr);

// `source`, read at its own rate, converted to 44100 pairs a second on `jobs` threads, in the same ranges
// and so into the same pairs as a file of those pairs read at 44100; `mono`: both values of every pair
// the same. `source` must stay as it is meanwhile. The pairs made go through a temporary file, as a
// recording's do when they are converted as it is read; `name`, the recording's, names it in its errors.
sample converted_to_44100(const sample& source, bool mono, int jobs, const std::string& name);

} // namespace yammo
