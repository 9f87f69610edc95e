/*
 * Copies a string while checking its UTF-8, putting U+FFFD in place of each byte that starts no
 * well-formed sequence. The loop asks for the length of the sequence at its position, then either
 * copies that many bytes or steps over one.
 */
#include "report/valid_utf8.h"

namespace yammo {

namespace {

// The length of the well-formed sequence at `at`, or 0.
std::size_t sequence_at(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF; // the second byte's range, narrower after some leads
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is turned down
    // before its missing bytes are read.
    if (at + length > text.size() || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string valid_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = sequence_at(text, at);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is passed over, so the next is tried as a lead itself: E2 82 41 gives
            // two replacements, then A.
            ++at;
        } else {
            out.append(text, at, n);
            at += n;
        }
    }
    return out;
}

} // namespace yammo
