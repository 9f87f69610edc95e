/*
 * Condenses a recording into one byte per block, then answers questions about stretches from those
 * bytes. measure_blocks must run first: it stores the input's address and the bound, then fills
 * the bytes in parallel. The two queries go back to the pairs for the ragged ends, so the
 * recording must outlive the summary and stay unchanged.
 */
#include "analysis/block_measures.h"

#include <algorithm>

#include "analysis/measures.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

constexpr int block = block_measures::block;
constexpr std::size_t blocks_per_task = 512; // about 0.75 s of audio

} // namespace

bool block_measures::loud(int start, int count) const {
    const int end = start + count;
    // Rounded up, while the end is rounded down: pairs 100 to 299 hold whole blocks 2 and 3,
    // leaving 100 to 127 and 256 to 299 to be tested directly.
    const int first_whole = (start + block - 1) / block;
    const int end_whole = end / block;
    if (first_whole >= end_whole) {
        return loud_in(*input, start, count, amplitude_bound);
    }
    if (loud_in(*input, start, first_whole * block - start, amplitude_bound)) {
        return true;
    }
    std::uint8_t any = 0;
    for (int b = first_whole; b < end_whole; ++b) {
        any |= summary[static_cast<std::size_t>(b)];
    }
    return (any & loud_bit) != 0 ||
           loud_in(*input, end_whole * block, end - end_whole * block, amplitude_bound);
}

int block_measures::crossings(int start, int count) const {
    // The crossings into pairs start + 1 to end - 1: the blocks that lie wholly among those, and the
    // pairs at both ends counted one by one.
    const int end = start + count;
    // Unlike in loud(), a start on a block's edge skips that block: its byte includes the crossing
    // from the pair before, which lies outside the stretch. Start 128 gives 3, not 2.
    const int first_whole = (start + block) / block;
    const int end_whole = end / block;
    if (first_whole >= end_whole) {
        return crossings_in(*input, start, count);
    }
    int sum = crossings_in(*input, start, first_whole * block - start);
    for (int b = first_whole; b < end_whole; ++b) {
        sum += summary[static_cast<std::size_t>(b)] & ~loud_bit;
    }
    if (end > end_whole * block) {
        // Begins one pair early to catch the crossing from the last whole block into the tail.
        sum += crossings_in(*input, end_whole * block - 1, end - end_whole * block + 1);
    }
    return sum;
}

void measure_blocks(const sample& input, int amplitude_bound, block_measures& blocks) {
    const int pairs = input.getLength();
    const auto count = static_cast<std::size_t>((pairs + block - 1) / block);
    blocks.input = &input;
    blocks.amplitude_bound = amplitude_bound;
    blocks.resize(count);
    parallel_for((count + blocks_per_task - 1) / blocks_per_task, [&](std::size_t task) {
        const std::size_t last = std::min(count, (task + 1) * blocks_per_task);
        for (std::size_t b = task * blocks_per_task; b < last; ++b) {
            const int start = static_cast<int>(b) * block;
            const int n = std::min(block, pairs - start);
            // The crossing from the block before into this one's first pair belongs to this one.
            const int crossings = b == 0 ? crossings_in(input, 0, n) : crossings_in(input, start - 1, n + 1);
            // At most 64 crossings end in a block, so the count never reaches the loud bit.
            blocks.set(b, loud_in(input, start, n, amplitude_bound), crossings);
        }
    });
}

} // namespace yammo
