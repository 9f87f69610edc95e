#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yammo {

// Colours for text that everyone can read: WCAG's contrast between two colours written "#rrggbb", and
// the colours the page writes text in, each at least `readable_contrast` against what it sits on.
inline constexpr double readable_contrast = 4.5; // WCAG AA, for text of every size

// From 1 (the same) to 21 (black on white).
double contrast_ratio(std::string_view colour, std::string_view background);

// `colour` darkened, keeping its hue, until it reads on `background` (a light one); itself if it already
// does.
std::string readable_on(std::string_view colour, std::string_view background);

// `colour` at `opacity` over white, as a page shows a faded fill.
std::string over_white(std::string_view colour, double opacity);

// Black or white, whichever reads better on `fill`.
const char* text_on(std::string_view fill);

// Positions for labels of `width` wanted at `wanted` (in ascending order), none closer than `width` to
// the next and all within [low, high] when they fit there: each as near its wanted place as that allows.
std::vector<double> spread_labels(const std::vector<double>& wanted, double width, double low, double high);

} // namespace yammo
