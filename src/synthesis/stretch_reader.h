#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "audio/resample.h"
#include "audio/sample.h"

namespace yammo {

// Where the stages after the planning read the recorded pairs: a stretch by its recording, its first
// pair and its length, continuing from pair 0 past the end, as the plan names it. A single recording
// is read from the sample in memory; a corpus from the stretches its output draws, read once.
//
//     std::vector<sample::value> scratch;
//     std::span<const sample::value> values = stretches.stretch(piece.source, piece.from, piece.count,
//     scratch);
//     // values: L, R, L, R ... for piece.count pairs, valid until scratch changes or the reader goes
class stretch_reader {
  public:
    virtual ~stretch_reader() = default;

    // The values of `count` pairs of recording `source` from `from` on, either where the reader holds
    // them or copied into `scratch`. A stretch the reader cannot give is a logic_error.
    virtual std::span<const sample::value> stretch(int source, std::int64_t from, std::int64_t count,
                                                   std::vector<sample::value>& scratch) const = 0;

    // How many pairs recording `source` holds.
    virtual std::int64_t pairs(int source) const = 0;

    // Recording `source` whole at 44100, where the reader holds it so; otherwise null.
    virtual const sample* whole(int /*source*/) const { return nullptr; }
};

// The stretches of one recording held whole in memory, as recording 0: at 44100 pairs a second, as its
// places are counted, each converted as it is read where the recording is at another rate.
class sample_stretches : public stretch_reader {
  public:
    explicit sample_stretches(const sample& input);
    ~sample_stretches() override;
    sample_stretches(const sample_stretches&) = delete;
    sample_stretches& operator=(const sample_stretches&) = delete;
    // At another rate, converts the stretches (first pair, pairs) the output will read ahead, on the run's
    // threads, each as stretch() would alone; nothing at 44100.
    void prepare(const std::vector<std::pair<std::int64_t, std::int64_t>>& wanted);
    std::span<const sample::value> stretch(int source, std::int64_t from, std::int64_t count,
                                           std::vector<sample::value>& scratch) const override;
    std::int64_t pairs(int source) const override;
    const sample* whole(int source) const override {
        return source == 0 && input.rate() == SAMPLE_RATE ? &input : nullptr;
    }

  private:
    const sample& input;
    // One converter for every stretch of a recording at another rate: designing its filter costs more
    // than converting a word.
    mutable std::unique_ptr<rate_converter> converter;
    mutable std::mutex converter_lock;
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<sample::value>> prepared;
};

} // namespace yammo
