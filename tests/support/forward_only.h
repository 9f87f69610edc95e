#pragma once

#include <cstddef>
#include <string>

#include "audio/input_source.h"

namespace yammo {

// `bytes` as a stream that is read forward once, keeping only its first `head` bytes, as a pipe is
// read: every skip ahead and every step back are the reader's own.
input_source forward_only(const std::string& bytes, std::size_t head = 16);

} // namespace yammo
