/*
 * Turns digits into words. Commas are checked and dropped, then a number led by 0 is read out
 * digit by digit, and any other is cut into groups of three digits, each spoken with its scale.
 * Text that does not fit gives nothing.
 */
#include "synthesis/numerals.h"

#include <array>
#include <cstdint>

namespace yammo {

namespace {

constexpr std::array<const char*, 20> below_twenty{"zero",    "one",     "two",       "three",    "four",
                                                   "five",    "six",     "seven",     "eight",    "nine",
                                                   "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                                   "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<const char*, 10> tens{"",      "",      "twenty",  "thirty", "forty",
                                           "fifty", "sixty", "seventy", "eighty", "ninety"};

void add(std::string& to, const std::string& words) {
    to += (to.empty() ? "" : " ") + words;
}

// 1 to 999.
std::string below_thousand(int n) {
    // Each step speaks the highest part and leaves the rest in n: 342 gives three hundred, then
    // forty, then two, while 300 leaves 0 and adds no more.
    std::string s;
    if (n >= 100) {
        add(s, std::string(below_twenty[static_cast<std::size_t>(n / 100)]) + " hundred");
        n %= 100;
    }
    if (n >= 20) {
        add(s, tens[static_cast<std::size_t>(n / 10)]);
        n %= 10;
    }
    if (n > 0) {
        add(s, below_twenty[static_cast<std::size_t>(n)]);
    }
    return s;
}

} // namespace

std::optional<std::string> spelled_number(std::string_view digits) {
    std::string plain;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        const char c = digits[k];
        // The characters after a comma must number 3, 7, 11 and so on: in "1,000" 3 follow, but in
        // "1,00" only 2, so it is refused.
        if (c >= '0' && c <= '9') {
            plain += c;
        } else if (c != ',' || k == 0 || k + 1 == digits.size() || (digits.size() - 1 - k) % 4 != 3) {
            return std::nullopt; // a comma only between groups of three
        }
    }
    if (plain.empty()) {
        return std::nullopt;
    }
    if (plain.size() > 1 && plain.front() == '0') {
        std::string s;
        for (const char c : plain) {
            add(s, below_twenty[static_cast<std::size_t>(c - '0')]);
        }
        return s;
    }
    // Fifteen digits fill the five groups below and fit in 64 bits, so stoll cannot overflow.
    constexpr std::size_t most_digits = 15;
    if (plain.size() > most_digits) {
        return std::nullopt;
    }
    std::int64_t n = std::stoll(plain);
    // Zero has no group above 0, so the loop below would give an empty string.
    if (n == 0) {
        return std::string(below_twenty[0]);
    }
    constexpr std::array<const char*, 5> scales{"", "thousand", "million", "billion", "trillion"};
    std::array<int, scales.size()> groups{};
    for (int& g : groups) {
        g = static_cast<int>(n % 1000);
        n /= 1000;
    }
    std::string s;
    for (std::size_t k = groups.size(); k-- > 0;) {
        // A group of 0 is skipped with its scale: 1000005 is "one million five".
        if (groups[k] > 0) {
            add(s, below_thousand(groups[k]));
            if (k > 0) {
                add(s, scales[k]);
            }
        }
    }
    return s;
}

} // namespace yammo
