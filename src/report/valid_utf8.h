#pragma once

#include <string>

namespace yammo {

// `text` as valid UTF-8: every byte that does not belong to a well-formed sequence (a file name in
// Latin-1, say) becomes U+FFFD, as the JSON library replaces them, so a page and a JSON document that
// quote one name agree.
std::string valid_utf8(const std::string& text);

} // namespace yammo
