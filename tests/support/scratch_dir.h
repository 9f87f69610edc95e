#pragma once

#include <filesystem>
#include <string>

#include "audio/sample.h"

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
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
