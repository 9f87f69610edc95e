#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <sndfile.h>

#include "audio/frame_reader.h"

namespace yammo {

// libsndfile's reader of a file's frames (every container but RIFF WAVE), with its own handle and
// position over a descriptor that other readers may share: one per thread that decodes a range. `keep`
// holds the descriptor open while the reader lives, where the reader alone uses it. With `info`, what
// libsndfile makes of the file goes there too. It seeks exactly where seeks_exactly says so.
std::unique_ptr<frame_reader> open_sndfile_frames(int fd, std::uint64_t size, const std::string& name,
                                                  SF_INFO* info = nullptr,
                                                  std::shared_ptr<const void> keep = {});

// Whether libsndfile's decoder of `format` (its SF_FORMAT_*) lands on exactly the frame it is sent
// to, so that ranges decoded apart join into what one decoder makes: PCM in any container, FLAC, and
// stereo MPEG-1 layer III (MP3 at 32 kHz and up). Found by seeking hundreds of times: Vorbis and Opus
// miss now and then, a mono MP3 or one at the lower rates of MPEG-2 often.
bool seeks_exactly(int format, int rate, int channels);

// The frames a range decodes before its first for a decoder that carries state from frame to frame
// (an MP3's bit reservoir reaches back several frames).
std::int64_t preroll_frames(int format);

} // namespace yammo
