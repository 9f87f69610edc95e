#pragma once

#include <functional>

namespace yammo {

// The next non-negative random number. Every random choice of a run is drawn from here, in a fixed order.
using draw_fn = std::function<int()>;

// The draws of a run: the C library's generator, seeded once, as both the dialogue and batch mode use it.
draw_fn seeded_draws(unsigned seed);

// A seed for a run not given one, different for runs started at once: from the system's entropy, mixed
// with the nanosecond clock and the process id.
unsigned fresh_seed();

} // namespace yammo
