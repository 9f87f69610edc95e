#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/parallel_decode.h"
#include "audio/wav_format.h"

namespace yammo {

// A reader of a WAV file's data chunk, `data_bytes` from `data_offset`, decoded as the WAV reader
// decodes it, over a descriptor that other readers share: one per thread that decodes a range.
std::unique_ptr<frame_reader> open_wav_frames(int fd, const wav_format& format, std::uint64_t data_offset,
                                              std::uint64_t data_bytes, const std::string& name);

} // namespace yammo
