#pragma once

#include <new>
#include <stdexcept>
#include <string>

// The one error a run can end with: what went wrong, and with which file when there is one.
// main turns it into a single line on standard error and exit status 1.
class yammo_error : public std::runtime_error {
  public:
    yammo_error(const std::string& file, const std::string& reason)
        : std::runtime_error(file.empty() ? reason : file + ": " + reason), file_(file) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

// The one line a failed run ends with, after "yammo: ".
inline std::string failure_text(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        return "not enough memory for this recording and output length";
    }
    return e.what();
}
