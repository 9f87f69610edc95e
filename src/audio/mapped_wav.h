#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio/WavFileForIO.h"
#include "audio/frame_reader.h"
#include "audio/sample.h"

namespace yammo {

// A 16-bit stereo WAV at 44100 pairs a second, whose data bytes are the pairs as they are held: mapped
// as it lies in its file, never decoded, and read with the page cache holding it.
//
//     if (std::optional<sample> pairs = map_plain_wav(wav, fd, name)) { /* every pair, as it lies */ }
//     std::unique_ptr<frame_reader> frames = mapped_wav_frames(*pairs);

// The data of `wav`, whose header was read from the regular file `fd`; nothing where its bytes are not
// the pairs as they are held (another encoding, rate or channel count, a big-endian host, an odd
// offset) or the file cannot be mapped.
// With `any_rate`, a file at another rate is mapped too, and its pairs keep that rate.
std::optional<sample> map_plain_wav(const WavFileForIO& wav, int fd, const std::string& name,
                                    bool any_rate = false);

// A reader of mapped pairs, which seeks exactly and knows its length.
std::unique_ptr<frame_reader> mapped_wav_frames(sample pairs);

} // namespace yammo
