#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/output_format.h"
#include "audio/pair_sink.h"

namespace yammo {

// An output with no end known in advance, written as its pairs are made, under its name from the first
// byte: the canonical WAV by streamed_wav_writer, anything else by libsndfile's encoder, its bytes going
// on as they are made (at the end it brings a file's header up to date). It takes the output's pairs
// at 44.1 kHz in stereo, and brings what it keeps to the file's rate and channels itself. `stop` asks
// for the end: what comes after is dropped.
//
//     auto out = open_streamed_output(format, path, shape, stop_requested);
//     out->take(left, right, n);   // as the pairs are made; nothing once ended()
//     out->sentence_end();         // after each sentence
//     out->finish();
class streamed_output : public pair_sink {
  public:
    virtual void sentence_end() = 0;
    virtual void finish() = 0;
    // A stop asked for, or the reader gone: what comes now is dropped.
    virtual bool ended() const = 0;
    virtual bool lost_its_reader() const = 0;
    // Whether the file has 32-bit sizes, and so holds at most wav_max_pairs.
    virtual bool holds_sizes() const = 0;
    virtual std::int64_t written() const = 0;
};

std::unique_ptr<streamed_output> open_streamed_output(output_format format, const std::string& path,
                                                      output_shape shape, std::function<bool()> stop);

} // namespace yammo
