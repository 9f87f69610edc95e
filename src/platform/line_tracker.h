#pragma once

#include <streambuf>

namespace yammo {

// Passes everything on to another stream buffer and remembers whether the last character was a line
// end, so that an error can start on a line of its own after an unfinished progress message.
class line_tracker : public std::streambuf {
  public:
    explicit line_tracker(std::streambuf* target) : target(target) {}
    bool mid_line() const { return last != '\n' && last != 0; }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        last = traits_type::to_char_type(c);
        return target->sputc(last);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n > 0) {
            last = s[n - 1];
        }
        return target->sputn(s, n);
    }
    int sync() override { return target->pubsync(); }

  private:
    std::streambuf* target;
    char last = 0;
};

} // namespace yammo
