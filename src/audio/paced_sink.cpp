/*
 * Slows a stream of pairs to playing speed before passing it to the next sink. take() cuts each
 * block into steps, and wait_for() holds each step back until the clock allows it or a stop is
 * asked for.
 */
#include "audio/paced_sink.h"

#include <algorithm>
#include <thread>

#include "audio/sample_rate.h"

namespace yammo {

namespace {

constexpr std::size_t step_pairs = SAMPLE_RATE / 10;
// Short naps, so that a stop is seen soon whether or not the signal cut the nap.
constexpr auto longest_nap = std::chrono::milliseconds(20);

} // namespace

paced_sink::paced_sink(pair_sink& next, std::function<bool()> stop, double lead)
    : next(next), stop(std::move(stop)), lead(lead) {}

bool paced_sink::wait_for(std::int64_t pairs_after) {
    // With a lead of 1 second, a step ending at pair 88200 is due 1 second after the start; those
    // ending by pair 44100 are due at once.
    const auto due =
        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(static_cast<double>(pairs_after) / SAMPLE_RATE - lead));
    for (auto now = std::chrono::steady_clock::now(); now < due; now = std::chrono::steady_clock::now()) {
        if (stop && stop()) {
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - now, longest_nap));
    }
    // Asked again here, so that a stop is noticed even when no wait was needed.
    return !(stop && stop());
}

void paced_sink::take(const value* left, const value* right, std::size_t n) {
    if (!started) {
        started = true;
        start = std::chrono::steady_clock::now();
    }
    for (std::size_t first = 0; first < n; first += step_pairs) {
        const std::size_t count = std::min(step_pairs, n - first);
        // A refused step is not counted in `handed_on`, and the rest of the block goes with it.
        if (!wait_for(handed_on + static_cast<std::int64_t>(count))) {
            return;
        }
        next.take(left + first, right + first, count);
        handed_on += static_cast<std::int64_t>(count);
    }
}

} // namespace yammo
