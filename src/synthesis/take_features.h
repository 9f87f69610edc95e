#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "synthesis/stretch_reader.h"
#include "synthesis/unit_selection.h"

namespace yammo {

// What a take sounds like at its ends, measured on the pairs of its first and last edge_pairs (46 ms):
// the voice's F0 (aubio's YIN over that frame) and the RMS level, and the MFCCs (aubio's) of the 20 ms
// nearest its end.
//
//     for (const take_edge& e : edges_of(t)) wanted.push_back(e);   // what a reader must hold
//     take_meter meter;                                             // one a thread
//     t.features = meter.measure(stretches, t);
constexpr int edge_pairs = 2048;

struct take_edge {
    int source = 0;
    std::int64_t from = 0;
    std::int64_t count = 0;
};

// The two stretches of a take its features are measured on (one, when it is no longer than an edge).
std::vector<take_edge> edges_of(const take& t);

class take_meter {
  public:
    take_meter(); // opens aubio, or throws its yammo_error
    ~take_meter();
    take_meter(const take_meter&) = delete;
    take_meter& operator=(const take_meter&) = delete;

    take_features measure(const stretch_reader& stretches, const take& t);

  private:
    class state;
    std::unique_ptr<state> own;
};

// Measures every take, shared among the run's threads; the same whatever their number.
void measure_takes(const stretch_reader& stretches, std::vector<take>& takes);

} // namespace yammo
