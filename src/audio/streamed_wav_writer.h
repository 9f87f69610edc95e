#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/streamed_output.h"
#include "audio/wav_writer.h"
#include "platform/streamed_file.h"

namespace yammo {

// Writes a canonical WAV stream with no end known in advance. To a pipe, a device or standard output
// its header gives the sizes as 0xFFFFFFFF, which readers take as "up to the end of the stream"; to a
// file it gives the pairs written so far, brought up to date at every sentence's end (and at a failed
// write the file is cut back to it), so that the file is a valid WAV whenever it is read or stopped.
//
//     streamed_wav_writer out(path, stop_requested);
//     out.take(left, right, n);   // as the pairs are made; nothing once ended()
//     out.sentence_end();         // after each sentence
//     out.finish();
class streamed_wav_writer : public streamed_output {
  public:
    streamed_wav_writer(const std::string& path, std::function<bool()> stop);
    void take(const value* left, const value* right, std::size_t n) override;
    void sentence_end() override;
    void finish() override;

    bool ended() const override { return stopped || reader_gone; }
    bool lost_its_reader() const override { return reader_gone; }
    // A file's sizes are 32-bit; a stream has no sizes.
    bool holds_sizes() const override { return file.is_file(); }
    std::int64_t written() const override { return pairs; }

  private:
    void update_header();

    std::string path;
    streamed_file file;
    std::function<bool()> stop;
    std::int64_t pairs = 0;
    std::int64_t in_header = 0;
    bool stopped = false;
    bool reader_gone = false;
    wav_data data;
};

} // namespace yammo
