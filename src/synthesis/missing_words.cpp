#include "synthesis/missing_words.h"

namespace yammo {

std::optional<std::vector<taken_stretch>> spell_missing(std::string_view /*word*/,
                                                        const spelling_context& /*context*/) {
    return std::nullopt; // no speller yet: every missing word is left out
}

} // namespace yammo
