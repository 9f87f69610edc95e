#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

namespace yammo {

// Shows `prompt` and takes one key press. From the controlling terminal, without echo and without
// Enter, even when standard input is redirected; without a terminal, the next non-blank character
// of `in`. Empty at the end of input.
std::optional<char> read_key(std::istream& in, std::ostream& out, std::string_view prompt);

// "Press any key" and wait for one key, when there is someone at a terminal to press it.
void wait_for_key(std::ostream& out);

} // namespace yammo
