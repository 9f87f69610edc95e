#pragma once

#include <cstdint>
#include <string_view>

namespace yammo {

// What a request's Range header asks of `size` bytes, answered by the workbench itself: one range,
// clamped to the end; several, or one it cannot read, are the whole (as a server may answer); one that
// starts past the end cannot be had (416).
//
//     const byte_range r = range_of(req.get_header_value("Range"), size);
//     if (r.kind == byte_range::part) { 206, "Content-Range: bytes FIRST-LAST/SIZE", r.count bytes }
struct byte_range {
    enum kind_of { whole, part, unsatisfiable } kind = whole;
    std::uint64_t first = 0;
    std::uint64_t count = 0; // of the part; the size for the whole
};

byte_range range_of(std::string_view header, std::uint64_t size);

} // namespace yammo
