#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/output_format.h"
#include "audio/pair_sink.h"
#include "audio/sample.h"
#include "platform/safe_file.h"

namespace yammo {

// What a player hears of a lossy file, decoded: its true peak in dBTP (libebur128's, four times
// oversampled) and its integrated loudness in LUFS (-inf for silence), at the file's rate and channels.
struct decoded_reading {
    double true_peak_db = 0;
    double lufs = 0;
};

// An output file in any format, written as its pairs are made: the canonical WAV (16-bit stereo at
// 44.1 kHz) by wav_writer, anything else by libsndfile's encoder straight into the safe file's
// temporary file, which it goes back over for its header. Only an output that cannot go back (a pipe,
// a device, standard output) has the encoded bytes held in memory until the end. Nothing stands under
// the name before commit(). The pairs come at the file's rate and channels (a shape_conversion makes
// them so), and the file is where they become its samples: rounded to 16 bits, ties to even, and
// clamped.
//
//     auto out = open_output(format, path, shape, pairs, progress);
//     shape_conversion shaped(file_shape(format, shape), shape_values::rounded, *out, path);
//     shaped.take(left, right, n);   // as the pairs are made, `pairs` of them in all
//     shaped.finish();
//     out->commit();
class output_file : public pair_sink {
  public:
    void commit() { finish()->commit(); }
    // The file with every byte written, for a caller that commits it with others (committed_together).
    virtual std::unique_ptr<safe_file> finish() = 0;
    // Whether the file is a lossy encoding (Opus, MP3, Ogg Vorbis), whose peaks may be above the pairs'.
    virtual bool lossy() const { return false; }
    // Once every pair is taken and before finish(): a lossy encoding as a player decodes it, whose
    // peaks and loudness may differ from the pairs'. Nothing where the pairs are kept as they came.
    virtual std::optional<decoded_reading> decoded() { return std::nullopt; }
    // After a decoded() that measured, for a file to be written anew: every byte dropped
    // and no pair taken, the target still untouched (a pipe still open, with nothing sent).
    virtual void start_again();
};

// The rate and channels a file of `format` is written at for those asked: Opus has no 44.1 kHz, and
// takes 48 kHz for it.
output_shape file_shape(output_format format, output_shape asked);

// `pairs` is how many the output is made of at 44.1 kHz (a WAV header gives it first); `progress`
// hears how far they have come, from 0 to 1.
std::unique_ptr<output_file> open_output(output_format format, const std::string& path, output_shape shape,
                                         std::int64_t pairs, std::function<void(double)> progress = {},
                                         existing how = existing::replaced);

// `n` of the interleaved `pairs` as a file made new at `path`, every byte written and not yet named,
// for a caller that commits it with others (a split's cuts).
std::unique_ptr<safe_file> write_new_file(const sample::value* pairs, std::size_t n, output_format format,
                                          output_shape shape, const std::string& path);

} // namespace yammo
