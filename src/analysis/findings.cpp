#include "analysis/findings.h"

#include <cstdio>

namespace yammo {

std::string threshold_text(const findings& f) {
    // No one bound decides the adaptive words; the speech band's levels are what its pitch is read against.
    return f.threshold.automatic
               ? "auto (speech band: noise floor " + std::to_string(f.measured.noise_floor) + ", speech " +
                     std::to_string(f.measured.speech) + ")"
               : std::to_string(f.bound);
}

std::array<std::size_t, max_class_count> class_sizes_of(const std::vector<werd>& words) {
    std::array<std::size_t, max_class_count> sizes{};
    for (const werd& w : words) {
        if (const std::size_t k = class_index(w.get_word_class()); k < sizes.size()) {
            ++sizes[k];
        }
    }
    return sizes;
}

std::string recogniser_text(const findings& f) {
    if (!f.threshold.automatic) {
        return "the recogniser";
    }
    return "the recogniser, within -t auto's speech activity (speech band: noise floor " +
           std::to_string(f.measured.noise_floor) + ", speech " + std::to_string(f.measured.speech) + ")";
}

std::string class_bounds_text(const findings& f) {
    if (!f.bands.has_width()) {
        // The lone-outlier clip can leave the top below the bottom: then no band has a width.
        return std::string("none, every word is ") + class_letter(f.bands.count - 1);
    }
    std::string bounds;
    for (int k = 1; k < f.bands.count; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", f.bands.bound(k));
        bounds += (k == 1 ? "" : ", ") + std::string(text);
    }
    return bounds + " Hz";
}

} // namespace yammo
