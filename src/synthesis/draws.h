#pragma once

#include <functional>

namespace yammo {

// The next non-negative random number. Every random choice of a run is drawn from here, in a fixed order.
using draw_fn = std::function<int()>;

} // namespace yammo
