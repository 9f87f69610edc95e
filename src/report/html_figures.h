#pragma once

#include <sstream>
#include <string>

#include "report/run_record.h"

namespace yammo::html_figures {

// The report's figures that need no zoom, each an inline SVG written into `h`, and the colours and numbers
// the page around them shares.

// Cool to warm, from the lowest class to the highest.
inline constexpr const char* class_colours[max_class_count] = {"#4e79a7", "#76b7b2", "#59a14f", "#edc948",
                                                               "#f28e2b", "#e15759", "#b07aa1", "#ff9da7",
                                                               "#9c755f", "#bab0ac", "#86bcb6", "#d37295"};
inline constexpr const char* pause_colour = "#9a9a9a";

// A class's colour; a pause's for anything else.
const char* colour(char word_class);
// The class's colour darkened until text in it reads on the page's white.
std::string text_colour(char word_class);

// `v` with `decimals` places.
std::string number(double v, int decimals = 1);

// The words' frequencies, with the class bounds.
void histogram(std::ostringstream& h, const run_record& r);
// Which class follows which, thicker the more often.
void grammar_graph(std::ostringstream& h, const run_record& r);

} // namespace yammo::html_figures
