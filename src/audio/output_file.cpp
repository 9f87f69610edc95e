/*
 * Chooses the writer for an output file and carries pairs into it. The default WAV shape goes to
 * wav_writer; every other format or shape goes to encoded_output, which joins a safe_file to a
 * compressed_encoder. Pairs pass through take() into the encoder, and finish() hands the written
 * file to the caller, who commits it. The encoder writes into the file, so it is made after the
 * file and dropped before it.
 */
#include "audio/output_file.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "audio/compressed_encoder.h"
#include "audio/sample_rate.h"
#include "audio/shape_conversion.h"
#include "audio/wav_writer.h"

namespace yammo {

namespace {

class encoded_output : public output_file {
  public:
    encoded_output(output_format format, const std::string& path, output_shape shape, std::int64_t pairs,
                   std::function<void(double)> progress, existing how)
        : format(format), path(path), shape(shape), how(how), file(std::make_unique<safe_file>(path, how)),
          promised(static_cast<double>(pairs) * file_shape(format, shape).rate / SAMPLE_RATE),
          progress(std::move(progress)) {
        // Left to the body because the encoder needs the file already open, to learn whether it
        // can seek.
        make_encoder();
    }
    void take(const value* left, const value* right, std::size_t n) override {
        encoder->take(left, right, n);
        taken += static_cast<std::int64_t>(n);
        // `promised` is scaled to the file's rate, as `taken` counts pairs there: 441000 pairs for
        // a 48000 Hz file promise 480000. With none promised the division is skipped, and min()
        // holds the figure at 1 if more arrive.
        if (progress && promised > 0) {
            progress(std::min(1.0, static_cast<double>(taken) / promised));
        }
    }
    std::unique_ptr<safe_file> finish() override {
        const std::string held = encoder->finish(); // what could not go to the file as it came
        if (!held.empty()) {
            file->write(held.data(), held.size());
        }
        // Ownership leaves with the return, so nothing may be taken, nor finish() called, after
        // this.
        return std::move(file);
    }
    bool lossy() const override {
        return format == output_format::ogg || format == output_format::opus || format == output_format::mp3;
    }
    std::optional<decoded_reading> decoded() override { return lossy() ? encoder->decoded() : std::nullopt; }
    void start_again() override {
        // The encoder refers to the file, so it goes before the file is replaced.
        encoder.reset();
        // An output that cannot seek is kept open, since its encoded bytes were only held by the
        // encoder just dropped.
        if (file->seekable()) {
            file.reset(); // its temporary file gone before the next is made
            file = std::make_unique<safe_file>(path, how);
        }
        make_encoder();
        taken = 0;
    }

  private:
    void make_encoder() {
        if (file->seekable()) {
            encoder.emplace(format, path, shape, *file);
        } else {
            encoder.emplace(format, path, shape);
        }
    }

    output_format format;
    std::string path;
    output_shape shape;
    existing how;
    std::unique_ptr<safe_file> file;
    std::optional<compressed_encoder> encoder; // after the file, which it writes into
    double promised;                           // pairs at the file's rate
    std::int64_t taken = 0;
    std::function<void(double)> progress;
};

} // namespace

output_shape file_shape(output_format format, output_shape asked) {
    if (format == output_format::opus && asked.rate == SAMPLE_RATE) {
        asked.rate = opus_rate; // the nearest Opus has
    }
    return asked;
}

void output_file::start_again() {
    // The default for writers that have no decoded() reading to act on.
    throw std::logic_error("only a file whose decoded peak was measured is written again");
}

std::unique_ptr<output_file> open_output(output_format format, const std::string& path, output_shape shape,
                                         std::int64_t pairs, std::function<void(double)> progress,
                                         existing how) {
    if (format == output_format::wav && shape.is_default()) {
        return std::make_unique<wav_writer>(path, pairs, std::move(progress), how);
    }
    return std::make_unique<encoded_output>(format, path, shape, pairs, std::move(progress), how);
}

std::unique_ptr<safe_file> write_new_file(const sample::value* pairs, std::size_t n, output_format format,
                                          output_shape shape, const std::string& path) {
    const std::unique_ptr<output_file> file =
        open_output(format, path, shape, static_cast<std::int64_t>(n), {}, existing::refused);
    // Declared after `file`, which it writes into. Its finish() must come before the file's, so
    // that the last converted pairs are in before the encoding is closed.
    shape_conversion shaped(file_shape(format, shape), shape_values::rounded, *file, path);
    hand_on(pairs, n, shaped);
    shaped.finish();
    return file->finish();
}

} // namespace yammo
