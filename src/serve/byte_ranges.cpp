/*
 * Turns a Range header into a first byte and a count within `size`. Both forms are read,
 * "FIRST-LAST" with an optional end and "-LENGTH" counted from the end; text that does not parse
 * falls back to the whole.
 */
#include "serve/byte_ranges.h"

#include <charconv>
#include <optional>

namespace yammo {

namespace {

// The digits must be the entire text: an empty text, a sign, trailing characters or a number past
// 64 bits gives nothing.
std::optional<std::uint64_t> number_of(std::string_view digits) {
    std::uint64_t n = 0;
    const char* end = digits.data() + digits.size();
    const auto [at, error] = std::from_chars(digits.data(), end, n);
    if (digits.empty() || error != std::errc() || at != end) {
        return std::nullopt;
    }
    return n;
}

} // namespace

byte_range range_of(std::string_view header, std::uint64_t size) {
    const byte_range all{byte_range::whole, 0, size};
    constexpr std::string_view unit = "bytes=";
    if (!header.starts_with(unit) || header.find(',') != std::string_view::npos) {
        return all;
    }
    const std::string_view asked = header.substr(unit.size());
    const std::size_t dash = asked.find('-');
    if (dash == std::string_view::npos) {
        return all;
    }
    const std::string_view from = asked.substr(0, dash);
    const std::string_view to = asked.substr(dash + 1);
    if (from.empty()) { // the last `to` bytes
        const std::optional<std::uint64_t> last = number_of(to);
        if (!last) {
            return all;
        }
        if (*last == 0 || size == 0) {
            return {byte_range::unsatisfiable, 0, 0};
        }
        // "bytes=-500" of 1200 bytes starts at 700; of 300 bytes it is clamped to all 300.
        const std::uint64_t n = std::min(*last, size);
        return {byte_range::part, size - n, n};
    }
    const std::optional<std::uint64_t> first = number_of(from);
    const std::optional<std::uint64_t> last =
        to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : number_of(to);
    if (!first || !last || *last < *first) {
        return all;
    }
    if (*first >= size) {
        return {byte_range::unsatisfiable, 0, 0};
    }
    // LAST is inclusive, hence the 1 added: "bytes=100-" of 150 bytes ends at 149 and counts 50.
    // `size` is above *first here, so size - 1 cannot wrap.
    return {byte_range::part, *first, std::min(*last, size - 1) - *first + 1};
}

} // namespace yammo
