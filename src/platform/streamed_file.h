#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yammo {

// An output with no end known in advance, under its name from the first byte so that a reader can
// follow it as it grows: standard output ("-"), a device, FIFO or socket written straight to, or a new
// file. Since nothing there is replaced in one step at the end, it never writes over a file that
// exists: that is refused before a byte is written.
//
//     streamed_file file(path);
//     if (!file.write(bytes, n)) { the reader has gone: stop }
//     file.write_at(0, header, 44); // a file's header, brought up to date
// Finds out, writing nothing, whether a streamed_file can go to `path`; why not is a yammo_error.
void examine_streamed_output(const std::string& path);

class streamed_file {
  public:
    explicit streamed_file(const std::string& path);
    ~streamed_file();
    streamed_file(const streamed_file&) = delete;
    streamed_file& operator=(const streamed_file&) = delete;

    // False, writing nothing more, once the reading end of a pipe has closed; any other failure is
    // a yammo_error naming the file.
    bool write(const void* bytes, std::size_t count);
    // Only for a file: the bytes at `offset`, and the file cut to `size` after a failed write.
    void write_at(std::uint64_t offset, const void* bytes, std::size_t count);
    void cut_to(std::uint64_t size);
    bool is_file() const { return regular; }
    bool lost_its_reader() const { return reader_gone; }
    void close();

  private:
    std::string path;
    int fd = -1;
    bool regular = false;
    bool reader_gone = false;
};

} // namespace yammo
