#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/mapped_pairs.h"
#include "audio/sample.h"

namespace yammo {

// Converts pairs recorded at one rate to another, block by block as they are decoded, so that no
// second whole recording is held: libsoxr at its high quality (20-bit), where no listener hears a
// difference. One converter takes both channels; a mono recording is converted once.
//
//     rate_converter to_44100(48000, 44100, 2);
//     to_44100.convert(block, pairs);   // as often as there are blocks
//     to_44100.finish(pairs);           // what the filters still hold
class rate_converter {
  public:
    // With `channels` 1 the pairs' two values are the same, and only the left is converted. A failure
    // is a yammo_error that names `name`, the recording being converted.
    rate_converter(double from_rate, double to_rate, int channels, const std::string& name = "");
    ~rate_converter();
    rate_converter(const rate_converter&) = delete;
    rate_converter& operator=(const rate_converter&) = delete;

    // Appends to `destination` the converted pairs `block` yields.
    void convert(const sample& block, sample& destination);
    void finish(sample& destination);
    // Ready for another recording, as a new converter would be, without designing its filter again.
    void start_again();

    // The same for values in floating point, neither rounded nor clamped, each channel on its own (the
    // right ignored when converting one): converts `n` of them, or drains the filters after the last.
    // What comes out of each channel is in made(channel) until the next call.
    void convert(const double* left, const double* right, std::size_t n);
    void drain();
    const std::vector<float>& made(int channel) const;

  private:
    void step(std::size_t frames);
    void run(std::size_t frames, sample& destination);
    std::string name;
    struct state;
    std::unique_ptr<state> s;
};

// The whole of `source` converted at once.
sample resample(const sample& source, double from_rate, double to_rate, const std::string& name = "");

// Where a reader decodes its blocks: straight into `destination` at 44100 pairs a second, or, for a
// recording at another rate, into a block of its own that is converted into `destination` at once.
// With a pair_file, every block goes on into that file as it is made, and `destination` becomes the
// file's mapping at the end: the recording is never held in the process's memory.
//
//     decoding_target into(file_rate, channels, path, pairs);
//     decode(..., into.next());   // as often as there are blocks, each no longer than growth() allows
//     into.take();
//     into.finish();
class decoding_target {
  public:
    // With `keep_rate`, the pairs stay at the file's own rate and nothing is converted.
    decoding_target(int file_rate, int channels, const std::string& name, sample& destination,
                    pair_file* spool = nullptr, bool keep_rate = false);

    // How many pairs each of the file's becomes, at least 1: a block of n pairs adds up to n * growth()
    // to the destination, so readers size their blocks by it to keep what they become small.
    double growth() const { return growth_; }
    // Where the next block is decoded; a block of its own starts empty.
    sample& next();
    // Converts the block just decoded, when its rate needs it.
    void take();
    // What the converter still holds, at the end.
    void finish();
    // The pairs made so far.
    std::int64_t length() const;
    // Room for `pairs` in the destination, where it holds them.
    void reserve(std::size_t pairs);

  private:
    // Sends what `made` holds on to the file, when there is one.
    void spill(sample& made);

    sample& destination;
    pair_file* spool;
    std::optional<rate_converter> converter;
    sample block;
    sample converted; // a block at 44100, on its way to the file
    double growth_ = 1;
};

} // namespace yammo
