/*
 * Draws two inline SVG figures from a run record, appending the markup to the caller's stream
 * piece by piece. The histogram sorts the words' frequencies into bins and colours each bar by the
 * class its middle falls in; the grammar graph sets the classes on a ring and joins them by the
 * grammar's successors, with the counted transitions as line widths. Both take colours from the
 * one palette, so a class looks the same in each, and format computed coordinates through the same
 * rounding helper. Drawing order matters, since SVG paints later elements over earlier ones.
 */
#include "report/html_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <vector>

#include "report/analysis_json.h"
#include "report/contrast.h"
#include "report/html_report.h"
#include "request/run_request.h"

namespace yammo::html_figures {

// The range test comes before the palette is indexed, so a letter that is no class gets the pause
// colour instead of reading outside the array. It relies on the class letters being consecutive
// characters.
const char* colour(char word_class) {
    return word_class >= class_letter(0) && word_class < class_letter(max_class_count)
               ? class_colours[class_index(word_class)]
               : pause_colour;
}

std::string text_colour(char word_class) {
    return readable_on(colour(word_class), "#ffffff");
}

// The text is cut at 63 characters, since snprintf keeps within the buffer it is given.
std::string number(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

namespace {

// A step for about `wanted` ticks over `span`: 1, 2 or 5 times a power of ten.
double tick_step(double span, int wanted) {
    // The floor of 1e-9 keeps log10 away from zero when the span is empty. A span of 700 with 6
    // wanted gives raw 116.7 and power 100; 1 x 100 is too small, so the step is 200.
    const double raw = std::max(span / wanted, 1e-9);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    // Reached only if rounding in log10 or pow leaves even ten times the power below raw.
    return 10 * power;
}

} // namespace

// The axis runs from the bands' min_freq to the highest counted word, and every later position
// comes from that one range. The bars are drawn first, then the class bounds and letters, then the
// axis with its ticks, so bounds stay visible over bars.
void histogram(std::ostringstream& h, const run_record& r) {
    constexpr double width = 560;
    constexpr double height = 244;
    constexpr double left = 36;
    constexpr double bottom = 48;
    const auto& words = r.analysis.words;
    float lowest = r.analysis.found.bands.min_freq;
    float highest = lowest;
    // An empty voiced list means that every word counts; otherwise it is read by word index and
    // needs an entry for each word.
    const auto counted = [&](std::size_t k) { return r.analysis.voiced.empty() || r.analysis.voiced[k]; };
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (counted(k)) {
            highest = std::max(highest, words[k].get_freq());
        }
    }
    // At least 1 Hz, so that the divisions by span below hold when no word lies above the lowest
    // frequency.
    const double span = std::max(1.0, static_cast<double>(highest) - lowest);
    constexpr int bins = 40;
    std::vector<int> count(bins, 0);
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (!counted(k)) {
            continue; // no pitch to show: its class is its neighbour's
        }
        // The highest word would fall one past the end: from 200 to 1000 Hz, a word at 1000 gives
        // 800 / 800 * 40 = 40, brought back to bin 39. A word below min_freq gives a negative bin,
        // which the next line raises to 0.
        const int b = std::min(bins - 1, static_cast<int>((words[k].get_freq() - lowest) / span * bins));
        ++count[static_cast<std::size_t>(std::max(0, b))];
    }
    // At least 1, so that a histogram without counted words has flat bars instead of a division by
    // zero.
    const int tallest = std::max(1, *std::max_element(count.begin(), count.end()));
    const double plot_w = width - left - 10;
    const double plot_h = height - bottom - 18;
    // Maps a frequency to the plot, which is 514 units wide: from 200 to 1000 Hz, 600 Hz lands at
    // 36 + 0.5 * 514 = 293. Frequencies outside the range map outside the plot, which the checks
    // on bounds and letters below make use of.
    const auto x_of = [&](double f) { return left + (f - lowest) / span * plot_w; };
    h << "<svg id=\"histogram\" viewBox=\"0 0 " << width << ' ' << height
      << "\" role=\"img\" aria-label=\"Histogram of the words' frequencies\">\n";
    for (int b = 0; b < bins; ++b) {
        const double bar = count[static_cast<std::size_t>(b)] / static_cast<double>(tallest) * plot_h;
        const double f = lowest + (b + 0.5) * span / bins;
        // The bin's middle decides the colour, so a bar that straddles a class bound has the
        // colour of one side.
        const char cls = r.analysis.found.bands.class_of(f);
        h << "<rect class=\"bar\" x=\"" << number(left + b * plot_w / bins + 0.5) << "\" y=\""
          << number(18 + plot_h - bar) << "\" width=\"" << number(plot_w / bins - 1) << "\" height=\""
          << number(bar) << "\" fill=\"" << colour(cls) << "\"><title>" << count[static_cast<std::size_t>(b)]
          << " words near " << number(f, 0) << " Hz</title></rect>\n";
    }
    // The class letters in a row above the plot, each over its band's middle, moved aside (with a line to
    // its band) where a narrow band would put two on one another.
    double previous = lowest;
    const int classes = r.analysis.found.bands.count;
    std::vector<double> middles;
    std::vector<int> lettered;
    for (int k = 1; k <= classes; ++k) {
        // bound(k) is the upper edge of class k - 1 and the lower edge of class k. The last class
        // has no upper bound, so its band ends at the highest frequency shown.
        const double bound = k < classes ? r.analysis.found.bands.bound(k) : static_cast<double>(highest);
        if (k < classes) {
            const double x = x_of(bound);
            if (x >= left && x <= width - 10) {
                h << "<line class=\"bound\" x1=\"" << number(x) << "\" x2=\"" << number(x)
                  << "\" y1=\"16\" y2=\"" << number(18 + plot_h) << "\"><title>bound " << k << ": "
                  << number(bound) << " Hz</title></line>\n";
            }
        }
        // The middle of the part of the band that is in view. With 200 to 1000 Hz shown, a first
        // class bounded at 500 is centred on 350. A band from 1200 to 1400 gives (1200 + 1000) / 2
        // = 1100, which lies right of the plot, so the test below leaves its letter out.
        const double middle = x_of((std::max(previous, static_cast<double>(lowest)) +
                                    std::min(bound, static_cast<double>(highest))) /
                                   2);
        if (middle >= left && middle <= width - 10) {
            middles.push_back(middle);
            // Classes out of view are skipped, so a letter's place in the row is not its class
            // index; this list keeps the index beside each middle.
            lettered.push_back(k - 1);
        }
        previous = bound;
    }
    constexpr double letter_width = 13;
    // The result is read in step with middles and lettered, so it must keep their order and have
    // no more entries than they do.
    const std::vector<double> letters = spread_labels(middles, letter_width, left + 4, width - 14);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char letter = class_letter(lettered[i]);
        if (std::abs(letters[i] - middles[i]) > 2) {
            h << "<line class=\"leader\" x1=\"" << number(letters[i]) << "\" y1=\"14\" x2=\""
              << number(middles[i]) << "\" y2=\"20\"/>\n";
        }
        h << "<text class=\"band\" x=\"" << number(letters[i]) << "\" y=\"11\" text-anchor=\"middle\" fill=\""
          << text_colour(letter) << "\">" << letter << "</text>\n";
    }
    h << "<line class=\"axis-line\" x1=\"" << left << "\" x2=\"" << width - 10 << "\" y1=\""
      << number(18 + plot_h) << "\" y2=\"" << number(18 + plot_h) << "\"/>\n";
    // The ticks' numbers in a row under the axis, none past the figure's edge; the unit on a row of its own.
    const double step = tick_step(span, 6);
    constexpr double digit_width = 6.5;
    // Starts at the first multiple of step not below lowest: 230 with a step of 200 starts at 400.
    // The small allowance keeps a tick that falls on highest despite rounding in the repeated
    // additions.
    for (double f = std::ceil(lowest / step) * step; f <= highest + 1e-9; f += step) {
        const std::string text = number(f, 0);
        const double x = x_of(f);
        const double half = digit_width * static_cast<double>(text.size()) / 2;
        // A four-digit number is taken as 26 units wide. Centred at x = 550 it would reach 563,
        // past the width of 560, so it is anchored by its end instead.
        const char* anchor = x + half > width ? "end" : x - half < 0 ? "start" : "middle";
        h << "<text class=\"axis\" x=\"" << number(std::clamp(x, 0.0, width)) << "\" y=\""
          << number(18 + plot_h + 15) << "\" text-anchor=\"" << anchor << "\">" << text << "</text>\n";
    }
    h << "<text class=\"axis\" x=\"" << width - 10 << "\" y=\"" << height - 3 << "\" text-anchor=\"end\">"
      << (r.request.pitch == pitch_measure::f0 ? "F0, Hz" : "Hz")
      << "</text>\n<text class=\"axis\" x=\"4\" y=\"28\">" << tallest << "</text>\n</svg>\n";
}

void grammar_graph(std::ostringstream& h, const run_record& r) {
    constexpr double width = 560;
    constexpr double height = 320;
    constexpr double cx = 280;
    constexpr double cy = 165;
    constexpr double ring = 100;
    constexpr double node = 19;
    static const grammar none;
    // With no grammar in the record a default one stands in, so the code below needs no null
    // checks.
    const grammar& g = r.classes != nullptr ? *r.classes : none;
    const auto counts = follow_counts(r.analysis.words);
    // Starts at 1 so that the stroke widths can divide by it when no class follows another. It
    // covers every counted pair, including pairs the grammar has no edge for.
    int most = 1;
    for (const auto& row : counts) {
        for (const int n : row) {
            most = std::max(most, n);
        }
    }
    std::array<double, max_class_count> x{};
    std::array<double, max_class_count> y{};
    for (int c = 0; c < g.count; ++c) {
        // Class 0 is at the top and the others follow clockwise, because SVG's y grows downwards.
        // With four classes, class 0 is at (280, 65) and class 1 at (380, 165).
        const double angle = -std::numbers::pi / 2 + c * 2 * std::numbers::pi / g.count;
        x[static_cast<std::size_t>(c)] = cx + ring * std::cos(angle);
        y[static_cast<std::size_t>(c)] = cy + ring * std::sin(angle);
    }
    h << "<svg id=\"grammar\" viewBox=\"0 0 " << width << ' ' << height
      << "\" role=\"img\" aria-label=\"The grammar: which class follows which\">\n<defs><marker id=\"arrow\" "
         "viewBox=\"0 0 10 10\" refX=\"8\" refY=\"5\" markerUnits=\"userSpaceOnUse\" markerWidth=\"11\" "
         "markerHeight=\"11\" orient=\"auto\">"
         "<path d=\"M0,0L10,5L0,10z\" fill=\"#555\"/></marker></defs>\n";
    for (int c = 0; c < g.count; ++c) {
        const auto from = static_cast<std::size_t>(c);
        for (const char next : g.successors[from]) {
            // The end marker has no node to lead to, so it is passed over before class_index is
            // asked for one; the end arrow is drawn further down.
            if (next == end_marker) {
                continue;
            }
            const auto to = class_index(next);
            const int n = counts[from][to];
            // From 1 to 7 units: 3 times out of a largest count of 12 gives 2.5. A successor that
            // never occurred keeps a line of width 1, so the whole grammar shows.
            const double stroke = 1 + 6.0 * n / most;
            h << "<path class=\"edge\" data-from=\"" << class_letter(c) << "\" data-to=\"" << next
              << "\" stroke-width=\"" << number(stroke) << "\" marker-end=\"url(#arrow)\" d=\"";
            if (from == to) {
                // A loop on the outside of the node.
                const double ux = (x[from] - cx) / ring;
                // (ux, uy) points outwards from the ring's centre, and (-uy, ux) runs along the
                // ring. For a node at (280, 65) the loop leaves at (288, 46), returns at (272, 46)
                // and is pulled up by control points at (302, 8) and (258, 8).
                const double uy = (y[from] - cy) / ring;
                const double sx = x[from] + ux * node - uy * 8;
                const double sy = y[from] + uy * node + ux * 8;
                const double ex = x[from] + ux * node + uy * 8;
                const double ey = y[from] + uy * node - ux * 8;
                h << 'M' << number(sx) << ',' << number(sy) << 'C' << number(sx + ux * 38 - uy * 14) << ','
                  << number(sy + uy * 38 + ux * 14) << ' ' << number(ex + ux * 38 + uy * 14) << ','
                  << number(ey + uy * 38 - ux * 14) << ' ' << number(ex) << ',' << number(ey);
            } else {
                // Bent to one side, so that the way back does not cover it.
                const double dx = x[to] - x[from];
                const double dy = y[to] - y[from];
                // The offset is at right angles to the edge, and its sign turns with the
                // direction. From (280, 65) to (380, 165) the control point is (312, 133); the way
                // back gets (348, 97), on the other side of the straight line.
                const double qx = (x[from] + x[to]) / 2 - dy * 0.18;
                const double qy = (y[from] + y[to]) / 2 + dx * 0.18;
                const double s = node / std::hypot(qx - x[from], qy - y[from]);
                // The curve stops 2 units short of the circle, because the arrowhead's tip reaches
                // about 2.2 units past the path's end: 2 of the marker's 10 units, drawn 11 wide.
                const double e = (node + 2) / std::hypot(qx - x[to], qy - y[to]);
                h << 'M' << number(x[from] + (qx - x[from]) * s) << ','
                  << number(y[from] + (qy - y[from]) * s) << 'Q' << number(qx) << ',' << number(qy) << ' '
                  << number(x[to] + (qx - x[to]) * e) << ',' << number(y[to] + (qy - y[to]) * e);
            }
            h << "\"><title>" << class_letter(c) << " then " << next << ": " << n
              << (n == 1 ? " time" : " times") << "</title></path>\n";
        }
    }
    // Where every sentence starts, and where it may end: short arrows from and to the outside of the
    // ring, turned to either side of the node's own loop.
    const auto outside = [&](char letter, double turn, double distance) {
        const auto k = class_index(letter);
        // Turned from the direction that points away from the ring's centre, in radians, and
        // measured from the node's own centre rather than the ring's.
        const double angle = std::atan2(y[k] - cy, x[k] - cx) + turn;
        return std::make_pair(x[k] + distance * std::cos(angle), y[k] + distance * std::sin(angle));
    };
    const auto marked_arrow = [&](const char* cls, char letter, double turn, double from, double to,
                                  double label_at, const char* label) {
        const auto [fx, fy] = outside(letter, turn, from);
        const auto [tx, ty] = outside(letter, turn, to);
        const auto [lx, ly] = outside(letter, turn, label_at);
        h << "<path class=\"" << cls << "\" marker-end=\"url(#arrow)\" d=\"M" << number(fx) << ','
          << number(fy) << 'L' << number(tx) << ',' << number(ty) << "\"/><text class=\"label\" x=\""
          << number(lx) << "\" y=\"" << number(ly + 4) << "\" text-anchor=\"middle\">" << label
          << "</text>\n";
    };
    // A letter outside the grammar's classes has no node, so it gets no arrow. The start arrow
    // runs inwards from 52 to 21 units, the end arrow outwards; opposite turns keep them apart
    // when one class is both first and last.
    if (g.first_class >= class_letter(0) && g.first_class < class_letter(g.count)) {
        marked_arrow("start", g.first_class, -0.8, 52, node + 2, 64, "start");
    }
    if (g.last_class >= class_letter(0) && g.last_class < class_letter(g.count)) {
        marked_arrow("edge-end", g.last_class, 0.8, node + 2, 52, 64, "end");
    }
    std::array<int, max_class_count> members{};
    for (const werd& w : r.analysis.words) {
        // The index is not checked here, so every word must already carry a valid class letter.
        ++members[class_index(w.get_word_class())];
    }
    for (int c = 0; c < g.count; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const char letter = class_letter(c);
        // An unused class's circle is faded towards the page's white, and its letter reads on that.
        const std::string behind =
            members[i] == 0 ? over_white(colour(letter), 0.25) : std::string(colour(letter));
        // The nodes come after the edges, so that the circles and letters are painted over any
        // line that passes beneath them.
        h << "<g class=\"node" << (members[i] == 0 ? " unused" : "") << "\"><circle cx=\"" << number(x[i])
          << "\" cy=\"" << number(y[i]) << "\" r=\"" << node << "\" fill=\"" << colour(letter)
          << "\"/><text x=\"" << number(x[i]) << "\" y=\"" << number(y[i] + 5)
          << "\" text-anchor=\"middle\" fill=\"" << text_on(behind) << "\" data-bg=\"" << behind << "\">"
          << letter << "</text><title>class " << letter << ": " << members[i]
          << (members[i] == 1 ? " word" : " words") << "</title></g>\n";
    }
    h << "</svg>\n";
}

} // namespace yammo::html_figures
