/*
 * Ties each segmenter's name to the function that opens it in one constant table, read both for
 * opening and for listing, so the names offered and accepted stay the same.
 */
#include "analysis/segmenter.h"

#include "analysis/adaptive_segmenter.h"
#include "analysis/named_table.h"
#include "analysis/recogniser_segmenter.h"
#include "analysis/threshold_segmenter.h"

namespace yammo {

namespace {

using open_fn = std::unique_ptr<segmenter> (*)(const segmenter_settings&);

constexpr named<open_fn> segmenters[] = {
    {"threshold", open_threshold_segmenter},
    {"auto", open_adaptive_segmenter},
    {"recogniser", open_recogniser_segmenter},
};

} // namespace

std::unique_ptr<segmenter> open_segmenter(std::string_view name, const segmenter_settings& settings) {
    // The lookup yields an open function, called at once with the settings, so no segmenter but
    // the chosen one is built.
    return find_named(segmenters, name, "segmenter")(settings);
}

std::vector<std::string_view> segmenter_names() {
    return names_of(segmenters);
}

} // namespace yammo
