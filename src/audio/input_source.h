#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace yammo {

// The size of a stream that has not ended yet.
constexpr std::uint64_t unknown_size = ~std::uint64_t{0};

// Where a recording's bytes come from: a file that can seek, or a stream (standard input, a pipe, a
// FIFO, a device) that is read forward once, as it arrives, and never held whole.
//
//     input_source in = open_input(path);   // "-" is standard input
//     in.stream();                          // an istream over it
//     in.size();                            // known for a file, and for a stream that ended early
class input_source {
  public:
    // `name` names the input in the errors its reading raises; a stream keeps its first `head` bytes.
    input_source(int fd, bool owned, bool seekable, std::uint64_t size, const std::string& name = "",
                 std::size_t head = kept_head);
    ~input_source();
    input_source(input_source&&) noexcept;
    input_source(const input_source&) = delete;
    input_source& operator=(const input_source&) = delete;
    input_source& operator=(input_source&&) = delete;

    std::istream& stream() { return *in; }
    bool seekable() const;
    // Whether the bytes are a regular file's, which can be mapped.
    bool is_file() const;
    // The number of bytes, once known: a stream's when it ended within the bytes kept from its start.
    std::optional<std::uint64_t> size() const;
    // The first bytes, up to `n` and no more than a stream keeps, without moving the position.
    std::string first_bytes(std::size_t n);
    int descriptor() const;

    // How much of a stream's start is kept in memory, so that a reader may go back over it.
    static constexpr std::size_t kept_head = 64 * 1024;

  private:
    friend input_source copy_to_temporary(input_source&, const std::string&, std::uint64_t,
                                          const std::string&);
    class buffer;
    std::unique_ptr<buffer> buf;
    std::unique_ptr<std::istream> in;
};

// Opens `path` ("-" is standard input) for reading. A folder, a closed standard input or a file that
// cannot be opened is a yammo_error naming `path`.
input_source open_input(const std::string& path);

// An unnamed temporary file holding every byte of `from`, for a container that must seek; refused
// with `too_long` as its reason once it would pass `most_bytes`.
input_source copy_to_temporary(input_source& from, const std::string& name, std::uint64_t most_bytes,
                               const std::string& too_long);

} // namespace yammo
