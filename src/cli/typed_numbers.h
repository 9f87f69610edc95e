#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace yammo {

// Numbers as people type them, read the same way by the dialogue and the options.

// Only digits, and at most `most` of them (so that the number fits before it is converted).
bool all_digits(const std::string& s, std::size_t most = 9);

// A length as people type it: 90, 90.5, 1:30 or 1:02:03; nothing when it is none of those.
std::optional<double> seconds_from(const std::string& text);

} // namespace yammo
