/*
 * Sums the energy of each 0.02 s chunk in parallel tasks, then slides a half-second window over
 * those sums in order to pick the quietest stretch. Stretches therefore start only on chunk
 * boundaries.
 */
#include "analysis/room_tone.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "audio/sample_rate.h"
#include "platform/parallel_for.h"

namespace yammo {

room_tone find_room_tone(const sample& input) {
    constexpr int chunk = SAMPLE_RATE / 50;
    constexpr int chunks_per_stretch = room_tone_pairs / chunk;
    const int chunks = input.getLength() / chunk;
    // A stretch is 22050 / 882 = 25 chunks. A shorter input gets length 0, and a tail short of a
    // whole chunk is left out.
    if (chunks < chunks_per_stretch) {
        return {};
    }
    std::vector<double> energy(static_cast<std::size_t>(chunks));
    // Each chunk's sum in its own order, whichever thread takes it.
    constexpr int chunks_per_task = 1024;
    parallel_for(static_cast<std::size_t>((chunks + chunks_per_task - 1) / chunks_per_task),
                 [&](std::size_t task) {
                     const int first = static_cast<int>(task) * chunks_per_task;
                     // Tasks cover separate chunk ranges, so they fill energy without a lock.
                     for (int c = first; c < std::min(chunks, first + chunks_per_task); ++c) {
                         double sum = 0;
                         for (int i = c * chunk; i < (c + 1) * chunk; ++i) {
                             const double l = input.getLeft(i);
                             const double r = input.getRight(i);
                             sum += l * l + r * r;
                         }
                         energy[static_cast<std::size_t>(c)] = sum;
                     }
                 });
    // A sliding sum over the stretch, and how many of its chunks are digital silence.
    double sum = 0;
    int silent = 0;
    double best_room = std::numeric_limits<double>::infinity();
    double best_any = std::numeric_limits<double>::infinity();
    int room_at = -1;
    int any_at = 0;
    for (int c = 0; c < chunks; ++c) {
        sum += energy[static_cast<std::size_t>(c)];
        silent += energy[static_cast<std::size_t>(c)] == 0 ? 1 : 0;
        // At c = 25 chunk 0 leaves, and the window holds chunks 1 to 25.
        if (c >= chunks_per_stretch) {
            sum -= energy[static_cast<std::size_t>(c - chunks_per_stretch)];
            silent -= energy[static_cast<std::size_t>(c - chunks_per_stretch)] == 0 ? 1 : 0;
        }
        if (c + 1 < chunks_per_stretch) {
            continue;
        }
        const int first = c + 1 - chunks_per_stretch;
        if (sum < best_any) {
            best_any = sum;
            any_at = first;
        }
        // The strict comparison keeps the earliest of equally quiet stretches.
        if (silent == 0 && sum < best_room) {
            best_room = sum;
            room_at = first;
        }
    }
    // room_at is still -1 when every stretch has a silent chunk; multiplying by chunk turns a
    // chunk index into pairs.
    return {(room_at >= 0 ? room_at : any_at) * chunk, room_tone_pairs};
}

} // namespace yammo
