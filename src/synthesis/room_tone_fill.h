#pragma once

#include <cstdint>
#include <vector>

#include "analysis/room_tone.h"
#include "audio/pair_sink.h"
#include "synthesis/stretch_reader.h"

namespace yammo {

// A stage between the rendering and the file that fills every gap of digital silence (a pause cut
// from an edited gap, the fades' edges, the tail of an exact length: values a 16-bit file holds as 0)
// with the room tone, looped with
// crossfades so that the loop is not heard, faded in and out at the gap's edges. What is not silence
// passes as it is; as many pairs come out as went in.
//
//     room_tone_fill fill(sample_stretches(input), 0, find_room_tone(input), file);
//     render(fill);
//     fill.finish();
class room_tone_fill : public pair_sink {
  public:
    // The tone is read from recording `source` of `stretches`, which need not outlive the constructor.
    room_tone_fill(const stretch_reader& stretches, int source, const room_tone& tone, pair_sink& next);
    void take(const value* left, const value* right, std::size_t n) override;
    void finish();

  private:
    void end_gap();
    void emit(value l, value r);
    void flush();

    pair_sink& next;
    std::vector<double> loop_left, loop_right; // the tone, its end crossfaded into its start
    std::size_t phase = 0;
    std::int64_t gap = 0; // digital silence seen and not yet passed on
    std::vector<value> out_left, out_right;
};

} // namespace yammo
