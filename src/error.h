#pragma once

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

namespace yammo {

// A file's name as a message shows it: as it is, or in double quotes with its control characters
// escaped when it holds a blank, a quote or one of them, so that the message stays one clear line.
inline std::string quoted_name(const std::string& name) {
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > ' ' && u != 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        return name;
    }
    std::string q = "\"";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (c == '\n') {
            q += "\\n";
        } else if (c == '\t') {
            q += "\\t";
        } else if (u < ' ' || u == 0x7F) {
            constexpr char hex[] = "0123456789abcdef";
            q += "\\x";
            q += hex[u >> 4];
            q += hex[u & 15];
        } else {
            q += c;
        }
    }
    return q + "\"";
}

// The one error a run can end with: what went wrong, and with which file when there is one.
// main turns it into a single line on standard error and exit status 1.
class yammo_error : public std::runtime_error {
  public:
    yammo_error(const std::string& file, const std::string& reason)
        : std::runtime_error(file.empty() ? reason : quoted_name(file) + ": " + reason), file_(file) {}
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

} // namespace yammo
