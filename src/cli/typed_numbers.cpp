/*
 * Checks the characters of a typed number before converting it, so that the conversions meet only
 * digits of a bounded count.
 */
#include "cli/typed_numbers.h"

#include <vector>

namespace yammo {

bool all_digits(const std::string& s, std::size_t most) {
    return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<double> seconds_from(const std::string& text) {
    // 90, 90.5, 1:30, 1:02:03: fields after the first below 60, a fraction only on the last.
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1) {
        fields.push_back(text.substr(from, at - from));
    }
    // The rest after the last colon. It is empty for an empty text or one ending in a colon, and
    // all_digits then refuses it.
    fields.push_back(text.substr(from));
    if (fields.size() > 3) {
        return std::nullopt;
    }
    double seconds = 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        std::string whole = fields[k];
        std::string fraction;
        if (k + 1 == fields.size()) {
            if (const auto dot = whole.find('.'); dot != std::string::npos) {
                fraction = whole.substr(dot + 1);
                whole.resize(dot);
                if (!all_digits(fraction)) {
                    return std::nullopt;
                }
            }
        }
        if (!all_digits(whole) || (k > 0 && (whole.size() > 2 || std::stoi(whole) >= 60))) {
            return std::nullopt;
        }
        // Each field moves the earlier ones up by sixty: 1:02:03.5 goes 1, then 62, then 3723.5.
        seconds = seconds * 60 + std::stod(whole + (fraction.empty() ? "" : "." + fraction));
    }
    return seconds;
}

} // namespace yammo
