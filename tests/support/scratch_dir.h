#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <sys/types.h>

#include "audio/sample.h"

namespace yammo {

// A fresh folder for one test, removed with it.
class scratch_dir {
  public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

void write_wav(const std::string& path, const sample& pairs);

// Waits, up to a minute, until process `pid` is saving a file in `dir`; false when it never did.
bool save_under_way(pid_t pid, const std::filesystem::path& dir);
// Whether process `pid` is saving a file in `dir` at this moment.
bool saving_in(pid_t pid, const std::filesystem::path& dir);

// Whether a save's temporary file is left in `dir`.
bool temporary_file_left(const std::filesystem::path& dir);
std::string read_bytes(const std::string& path);
// The pairs of the recording at `path`, as the program reads them.
sample read_recording(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
// Every file under `root` by its relative name, and what it is: its bytes, a link's target, or that it
// is a FIFO or a folder.
std::map<std::string, std::string> tree_of(const std::filesystem::path& root);

} // namespace yammo
