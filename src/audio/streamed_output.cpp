/*
 * Passes pairs on to an output of unknown length as they are made. A plain WAV at the default
 * shape gets a writer of its own; anything else flows through a shape conversion, an encoder and a
 * streamed file, each writing into the next. Both kinds ask `stop` as pairs arrive, so a stop
 * takes effect only at the next take().
 */
#include "audio/streamed_output.h"

#include <utility>

#include "audio/compressed_encoder.h"
#include "audio/output_file.h"
#include "audio/shape_conversion.h"
#include "audio/streamed_wav_writer.h"
#include "platform/streamed_file.h"

namespace yammo {

namespace {

class streamed_encoding : public streamed_output {
  public:
    streamed_encoding(output_format format, const std::string& path, output_shape shape,
                      std::function<bool()> stop)
        : file(path), encoder(format, path, shape, file),
          shaped(file_shape(format, shape), shape_values::rounded, encoder, path), stop(std::move(stop)) {}
    void take(const value* left, const value* right, std::size_t n) override {
        // Once true it stays true, and `stop` is not asked again.
        stopped = stopped || (stop && stop());
        if (!ended()) {
            shaped.take(left, right, n);
            // Counted before the conversion, so written() is in 44.1 kHz pairs whatever the file's
            // rate.
            pairs += static_cast<std::int64_t>(n);
        }
    }
    void sentence_end() override {}
    void finish() override {
        shaped.finish(); // what the rate's filters hold of the pairs taken
        encoder.finish();
        file.close();
    }
    bool ended() const override { return stopped || file.lost_its_reader(); }
    bool lost_its_reader() const override { return file.lost_its_reader(); }
    bool holds_sizes() const override { return false; } // no format but WAV here has 32-bit sizes
    std::int64_t written() const override { return pairs; }

  private:
    // The order of these three matters: the encoder is built on `file` and the conversion on
    // `encoder`, and they are destroyed in reverse.
    streamed_file file;
    compressed_encoder encoder;
    shape_conversion shaped; // the stream's pairs to the file's rate and channels, on the way in
    std::function<bool()> stop;
    bool stopped = false;
    std::int64_t pairs = 0;
};

} // namespace

std::unique_ptr<streamed_output> open_streamed_output(output_format format, const std::string& path,
                                                      output_shape shape, std::function<bool()> stop) {
    if (format == output_format::wav && shape.is_default()) {
        return std::make_unique<streamed_wav_writer>(path, std::move(stop));
    }
    return std::make_unique<streamed_encoding>(format, path, shape, std::move(stop));
}

} // namespace yammo
