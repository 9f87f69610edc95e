#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audio/output_file.h"
#include "audio/pair_sink.h"
#include "audio/sample_rate.h"

namespace yammo {

// Broadcast loudness for the whole output: a gain that brings its integrated loudness (EBU R128, as
// libebur128 measures it) to a target, and a look-ahead limiter that keeps its true peak under a
// ceiling without a click. The plan is known before a byte is written, so the gain is found by
// measuring what the plan renders, limiter included, and then the output is written through the same
// stage. All of it is measured and limited at the file's rate and channels, so `render` hands on the
// pairs converted to them (a mono file's pairs hold its one channel twice, and are measured as one
// channel). write_at_loudness does the whole of it, and checks a lossy file's peaks once encoded.
//
//     const found_gain found = loudness_gain(render, setting, shape);   // render(sink) makes it all
//     limiting_stage stage(found.gain_db, setting.true_peak_db, file, shape.rate);
//     render(stage);
//     stage.finish();                                                   // what the look-ahead holds
struct loudness_setting {
    bool normalise = false; // to `lufs`; without it only the peaks are limited
    double lufs = -16;
    double true_peak_db = -1;
};

// Applies a gain, then limits the true peak (the peak between the samples too, estimated at four
// times the rate) to the ceiling: the gain falls smoothly over the 5 ms before a peak and recovers
// over about 100 ms after it. The pairs come out as many as went in, 5 ms later, `rate` a second.
class limiting_stage : public pair_sink {
  public:
    limiting_stage(double gain_db, double ceiling_db, pair_sink& next, int rate = SAMPLE_RATE);
    void take(const value* left, const value* right, std::size_t n) override;
    void finish();

  private:
    void push(double left, double right, bool real);
    void emit(std::int64_t index);

    pair_sink& next;
    double gain;
    double ceiling;
    std::int64_t look_ahead; // pairs
    double release_pairs;
    std::int64_t padding; // silence before and after, so that the first and last pairs pass the window
    std::vector<double> left, right, needed, held; // rings, by pair index
    double held_sum;                  // of the last look_ahead held gains, as if gains of 1 went before
    double between_after = 0;         // the true peak between the last pair measured and the next
    std::vector<std::int64_t> minima; // the window's candidates for its least gain
    std::size_t minima_first = 0;
    double released = 1;
    std::int64_t pushed = 0;
    std::int64_t real_pairs = 0;
    std::int64_t emitted = 0;
    std::vector<value> out_left, out_right;
};

// The integrated loudness of what `render` makes at `shape`, in LUFS; -inf when it is silent.
double integrated_loudness(const std::function<void(pair_sink&)>& render, output_shape shape = {});

// The gain, in dB, that brings what `render` makes, through a limiting_stage with that gain, to
// `setting.lufs` (0 without normalise), and the loudness it brings it to: short of the target when the
// ceiling holds the peaks down (-inf for silence, NaN without normalise).
struct found_gain {
    double gain_db = 0;
    double lufs = 0;
};
found_gain loudness_gain(const std::function<void(pair_sink&)>& render, const loudness_setting& setting,
                         output_shape shape = {});

// Writes what `render` makes, at `setting`, into `file`, ready for its commit. A lossy file is decoded
// and, while its true peak is over the ceiling, written again with the limiter's ceiling lowered by the
// excess and a margin (a few times at most). What still misses, the loudness or the ceiling, comes back
// as warnings.
std::vector<std::string> write_at_loudness(const std::function<void(pair_sink&)>& render,
                                           const loudness_setting& setting, output_file& file,
                                           output_shape shape = {});

} // namespace yammo
