#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yammo {

// A whole number written in digits as it is spoken, in words a recogniser writes: "12" gives "twelve",
// "2026" "two thousand twenty six", "007" "zero zero seven" (a number led by 0 is read digit by digit,
// as a code is). Commas between groups of three are taken ("1,000"). Nothing when `digits` is not such
// a number, or is longer than a spoken number goes (trillions).
std::optional<std::string> spelled_number(std::string_view digits);

} // namespace yammo
