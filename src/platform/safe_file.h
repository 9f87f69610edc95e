#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/interrupt_cleanup.h"

// A file written beside its target and renamed over it only once complete and on disk, so that a
// failed or interrupted write never leaves a half-written file or destroys an earlier one.
//
//     safe_file file(path);      // makes the temporary file
//     file.write(bytes, count);  // as often as needed; a failure throws a yammo_error naming `path`
//     file.commit();             // fsync and rename; without it the temporary file is removed
class safe_file {
  public:
    explicit safe_file(const std::string& path);
    ~safe_file();
    safe_file(const safe_file&) = delete;
    safe_file& operator=(const safe_file&) = delete;

    void write(const void* bytes, std::size_t count);
    void commit();

  private:
    [[noreturn]] void fail(const std::string& what);

    std::string path;
    std::string temp;
    int fd = -1;
    std::unique_ptr<remove_on_interrupt> cleanup;
};

// The whole of `content` as the file at `path`, by way of a safe_file.
void write_file_safely(const std::string& path, const std::string& content);
