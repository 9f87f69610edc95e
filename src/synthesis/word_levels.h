#pragma once

#include <cstdint>
#include <vector>

#include "audio/pair_sink.h"
#include "audio/sample.h"
#include "synthesis/generation.h"
#include "synthesis/stretch_reader.h"

namespace yammo {

// Evens the words' loudness in the output: each word piece is brought to the median loudness of the
// output's word pieces (K-weighted, as EBU R128 weighs it, over the piece), by no more than
// level_range_db either way; a pause takes the mean gain of the words on either side of it, so the room
// under them keeps its level; silence none. One gain per piece, in dB, in the order of `pieces`.
constexpr double level_range_db = 12;
std::vector<double> word_level_gains(const stretch_reader& stretches,
                                     const std::vector<output_piece>& pieces);

// A stage between the rendering and the file that applies each piece's gain, moving from one piece's
// gain to the next over the first 5 ms of the piece, so that no change clicks. A boosted word may go
// past full scale here: the limiter after it, or else the file, keeps it in.
class level_stage : public pair_sink {
  public:
    level_stage(const std::vector<output_piece>& pieces, const std::vector<double>& gains_db,
                pair_sink& next);
    void take(const value* left, const value* right, std::size_t n) override;

  private:
    double gain_at(std::int64_t pair) const; // within the current piece's ramp, or past it

    const std::vector<output_piece>& pieces;
    std::vector<double> gains; // as factors
    pair_sink& next;
    std::size_t piece = 0;
    std::int64_t at = 0; // in the output
    double from = 1;     // the gain the current piece's ramp starts at
    std::vector<value> out_left, out_right;
};

} // namespace yammo
