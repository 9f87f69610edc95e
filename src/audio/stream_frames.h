#pragma once

#include <memory>
#include <string>

#include "audio/frame_reader.h"
#include "audio/input_source.h"

namespace yammo {

// The reader of a stream (standard input, a pipe, a device): a RIFF WAVE or a FLAC decoded as it
// arrives, read forward once. It seeks only to where it already is, and knows its length where the
// header states one. Another container can be read only from a stream that ended within the bytes it
// keeps of its start; audio/source copies any other to a file first.
std::unique_ptr<frame_reader> open_stream_frames(input_source source, const std::string& name);

} // namespace yammo
