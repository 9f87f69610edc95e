#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/frame_reader.h"
#include "audio/wav_format.h"

namespace yammo {

// The RIFF reader's frames: a WAV file's data chunk, `data_bytes` from `data_offset`, decoded as the
// WAV reader decodes it, over a descriptor that other readers may share: one per thread that decodes a
// range. `keep` holds the descriptor open while the reader lives, where the reader alone uses it.
// It seeks exactly, whatever the encoding: every frame is decoded by itself.
std::unique_ptr<frame_reader> open_wav_frames(int fd, const wav_format& format, std::uint64_t data_offset,
                                              std::uint64_t data_bytes, const std::string& name,
                                              std::shared_ptr<const void> keep = {});

} // namespace yammo
