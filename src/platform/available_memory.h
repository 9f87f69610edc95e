#pragma once

#include <cstdint>

namespace yammo {

// The memory the system says is available (MemAvailable), in bytes; the most a 64-bit count holds when it
// does not say.
std::uint64_t available_memory();

} // namespace yammo
