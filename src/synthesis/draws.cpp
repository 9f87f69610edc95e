#include "synthesis/draws.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <random>

#include <unistd.h>

namespace yammo {

draw_fn seeded_draws(unsigned seed) {
    std::srand(seed);
    return [] { return std::rand(); };
}

unsigned fresh_seed() {
    // The clock and the pid alone still differ between runs where the entropy source cannot be opened.
    std::uint64_t mixed =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32);
    try {
        mixed ^= std::random_device{}();
    } catch (const std::exception&) {
    }
    // splitmix64's finaliser, so that every bit of the clock and the pid reaches the 32 bits kept.
    mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<unsigned>(mixed ^ (mixed >> 31));
}

} // namespace yammo
