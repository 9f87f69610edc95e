#pragma once

#include <cstdint>
#include <vector>

#include "audio/sample.h"

namespace yammo {

// Whether a recording is loud, and how often it crosses zero, block by block of 64 pairs, measured once
// on every thread. Any stretch's loudness and crossings then take a look at its two ends and a byte per
// block between them, however long it is, and come out as counting pair by pair would: both are counts.
//
//     block_measures blocks;
//     measure_blocks(input, 1500, blocks);
//     blocks.loud(start, count);        // a value beyond 1500 among those pairs
//     blocks.crossings(start, count);   // as count_crossings over their left values
class block_measures {
  public:
    static constexpr int block = 64; // pairs

    const sample* input = nullptr; // what was measured
    int amplitude_bound = 0;

    bool loud(int start, int count) const;
    int crossings(int start, int count) const;

    // Room for the summaries of `blocks` blocks, each one to be written by set().
    void resize(std::size_t blocks) { summary.assign(blocks, 0); }
    void set(std::size_t b, bool loud, int crossings) {
        summary[b] = static_cast<std::uint8_t>((loud ? loud_bit : 0) | crossings);
    }

  private:
    // Per block: whether it is loud, and the crossings from each pair into the next that end in it.
    static constexpr std::uint8_t loud_bit = 0x80;
    std::vector<std::uint8_t> summary;
};

void measure_blocks(const sample& input, int amplitude_bound, block_measures& blocks);

} // namespace yammo
