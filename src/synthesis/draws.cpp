#include "synthesis/draws.h"

#include <cstdlib>

namespace yammo {

draw_fn seeded_draws(unsigned seed) {
    std::srand(seed);
    return [] { return std::rand(); };
}

} // namespace yammo
