#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace yammo {

// A read-only mapping of `length` bytes of an open file from `offset` on, unmapped when the last
// handle goes; the descriptor may be closed at once. The pages belong to the page cache, which can
// drop and read them again as it likes, so that a long recording costs no memory of the process's own.
//
//     std::shared_ptr<const mapped_file> m = map_read_only(fd, offset, length, path);
//     m->bytes();   // the byte at offset first
//
// A file cut short by someone else while it is mapped makes its pages past the new end fault (SIGBUS):
// the process then ends with one line on standard error that names the file, as any failed read does,
// after whatever cleanup was armed for the signal.
class mapped_file {
  public:
    ~mapped_file();
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;

    const std::uint8_t* bytes() const { return start + lead; }
    std::size_t size() const { return length; }

  private:
    mapped_file(std::uint8_t* start, std::size_t lead, std::size_t length, int slot);
    friend std::shared_ptr<const mapped_file> map_read_only(int, std::uint64_t, std::size_t,
                                                            const std::string&);

    std::uint8_t* start; // page-aligned, `lead` bytes before the offset asked for
    std::size_t lead;
    std::size_t length;
    int slot; // where the fault handler knows the mapping by, or -1
};

// Null when the file cannot be mapped (a file system without mmap, no address space left): the caller
// then reads it as a stream. `name` is the file's name for the fault's message.
std::shared_ptr<const mapped_file> map_read_only(int fd, std::uint64_t offset, std::size_t length,
                                                 const std::string& name);

} // namespace yammo
