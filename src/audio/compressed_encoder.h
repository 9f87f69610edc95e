#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sndfile.h>

#include "audio/output_file.h"
#include "audio/output_format.h"
#include "audio/pair_sink.h"
#include "audio/sample.h"

namespace yammo {

class safe_file;
class streamed_file;
class encoded_bytes;

// Encodes pairs as they are made into a file of any format but the canonical WAV, through libsndfile,
// which writes its bytes as to a file on disk and may go back over them (a header brought up to date
// at the end). The pairs come at the file's rate and channels, file_shape(format, shape) (a mono
// file's pairs hold its one channel twice). `name` names the output in messages.
//
//     compressed_encoder encoder(output_format::flac, path, shape, file);  // a safe_file
//     encoder.take(left, right, n);                                        // as the pairs are made
//     encoder.finish();                                                    // then commit the file
class compressed_encoder : public pair_sink {
  public:
    // The bytes held in memory, all of them returned by finish(): for an output that cannot go back.
    compressed_encoder(output_format format, const std::string& name, output_shape shape = {});
    // The bytes written into a safe file's temporary file as they are made, gone back over there.
    compressed_encoder(output_format format, const std::string& name, output_shape shape, safe_file& to);
    // The bytes going on to a streamed file as they are made; what is written again over them goes
    // there too when it is a file, and is dropped on a pipe.
    compressed_encoder(output_format format, const std::string& name, output_shape shape, streamed_file& to);
    ~compressed_encoder() override;
    compressed_encoder(const compressed_encoder&) = delete;
    compressed_encoder& operator=(const compressed_encoder&) = delete;

    void take(const value* left, const value* right, std::size_t n) override;
    // The bytes held in memory, if that is where they went.
    std::string finish();
    // Once every pair is taken, the file completed and decoded as a player decodes it: its true peak
    // and loudness, which a lossy encoding may move from the pairs'. Nothing for bytes gone on as they
    // were made; finish() then hands over what is held.
    std::optional<decoded_reading> decoded();

  private:
    compressed_encoder(output_format format, const std::string& name, output_shape shape,
                       std::unique_ptr<encoded_bytes> bytes);
    // The file closed, once.
    void complete();

    output_format format;
    std::string name;
    int channels = 2;
    std::unique_ptr<struct encoder_io> io;
    SNDFILE* file = nullptr;
    std::vector<short> shorts;
    std::vector<float> floats;
};

} // namespace yammo
