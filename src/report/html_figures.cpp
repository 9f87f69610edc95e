#include "report/html_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <vector>

#include "report/analysis_json.h"
#include "report/html_report.h"
#include "request/run_request.h"

namespace yammo::html_figures {

const char* colour(char word_class) {
    return word_class >= class_letter(0) && word_class < class_letter(max_class_count)
               ? class_colours[class_index(word_class)]
               : pause_colour;
}

std::string number(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

namespace {

// A step for about `wanted` ticks over `span`: 1, 2 or 5 times a power of ten.
double tick_step(double span, int wanted) {
    const double raw = std::max(span / wanted, 1e-9);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10 * power;
}

std::string stretch_title(char word_class, int start, int end, float frequency, bool is_word,
                          const std::string& said = "", std::optional<double> confidence = std::nullopt) {
    std::string t = is_word ? std::string("word ") + word_class : std::string("pause");
    if (!said.empty()) {
        t += " \u201c" + said + "\u201d";
    }
    if (confidence) {
        t += " (confidence " + number(*confidence, 2) + ")";
    }
    t += ", " + number(seconds_of(start), 3) + "–" + number(seconds_of(end), 3) + " s";
    if (is_word) {
        t += ", " + number(frequency, 0) + " Hz";
    }
    return t;
}

constexpr double wave_width = 1200;
constexpr double wave_height = 150;
constexpr double word_lane = wave_height + 3;
constexpr double pause_lane = word_lane + 19;
constexpr double lanes_end = pause_lane + 7;

} // namespace

void waveform(std::ostringstream& h, const run_record& r, const std::string& id) {
    const sample& input = *r.analysis.audio;
    const int pairs = std::max(1, input.getLength());
    const double x_of = wave_width / pairs;
    h << "<svg id=\"" << id << "\" viewBox=\"0 0 " << wave_width << ' ' << lanes_end + 22
      << "\" role=\"img\" aria-label=\"The recording with its words and pauses\">\n";
    // Behind the wave a tint of each word's class; below it a lane of words and a lane of pauses, which
    // stay visible however long the recording is, and are what a click plays.
    for (const werd& w : r.analysis.words) {
        h << "<rect class=\"tint\" x=\"" << number(w.get_start() * x_of, 2) << "\" y=\"0\" width=\""
          << number(std::max(1.0, (w.get_end() - w.get_start()) * x_of), 2) << "\" height=\"" << wave_height
          << "\" fill=\"" << colour(w.get_word_class()) << "\"/>\n";
    }
    for (std::size_t k = 0; k < r.analysis.words.size(); ++k) {
        const werd& w = r.analysis.words[k];
        h << "<rect class=\"word " << w.get_word_class() << "\" data-start=\""
          << number(seconds_of(w.get_start()), 3) << "\" data-end=\"" << number(seconds_of(w.get_end()), 3)
          << "\" x=\"" << number(w.get_start() * x_of, 2) << "\" y=\"" << word_lane << "\" width=\""
          << number(std::max(1.0, (w.get_end() - w.get_start()) * x_of), 2) << "\" height=\"16\" fill=\""
          << colour(w.get_word_class()) << "\"><title>"
          << stretch_title(w.get_word_class(), w.get_start(), w.get_end(), w.get_freq(), true,
                           html_escaped(word_text(r.analysis, k)), word_confidence(r.analysis, k))
          << "</title></rect>\n";
        // What it says, on the lane itself where the word is wide enough to hold it.
        const std::string said = html_escaped(word_text(r.analysis, k));
        if (!said.empty() && (w.get_end() - w.get_start()) * x_of >= 5.5 * static_cast<double>(said.size())) {
            h << "<text class=\"said\" font-size=\"9\" fill=\"#fff\" pointer-events=\"none\" x=\""
              << number(w.get_start() * x_of + 1, 2) << "\" y=\"" << word_lane + 12 << "\">" << said
              << "</text>\n";
        }
    }
    for (const werd& p : r.analysis.pauses) {
        h << "<rect class=\"pause\" data-start=\"" << number(seconds_of(p.get_start()), 3) << "\" data-end=\""
          << number(seconds_of(p.get_end()), 3) << "\" x=\"" << number(p.get_start() * x_of, 2) << "\" y=\""
          << pause_lane << "\" width=\"" << number(std::max(1.0, (p.get_end() - p.get_start()) * x_of), 2)
          << "\" height=\"7\" fill=\"" << pause_colour << "\"><title>"
          << stretch_title(' ', p.get_start(), p.get_end(), 0, false) << "</title></rect>\n";
    }
    // The loudest and softest value of each column, both channels together.
    const int columns = static_cast<int>(wave_width);
    h << "<path class=\"wave\" d=\"";
    for (int c = 0; c < columns && input.getLength() > 0; ++c) {
        const int from = static_cast<int>(static_cast<std::int64_t>(c) * input.getLength() / columns);
        const int to = std::max(
            from + 1, static_cast<int>(static_cast<std::int64_t>(c + 1) * input.getLength() / columns));
        int low = 0;
        int high = 0;
        for (int i = from; i < to && i < input.getLength(); ++i) {
            low = std::min({low, input.getLeft(i), input.getRight(i)});
            high = std::max({high, input.getLeft(i), input.getRight(i)});
        }
        const auto y = [](int v) {
            return wave_height / 2 - std::clamp(v, -32768, 32767) / 32768.0 * (wave_height / 2 - 2);
        };
        h << 'M' << c + 0.5 << ',' << number(y(high)) << 'V' << number(y(low) + 0.5);
    }
    h << "\"/>\n";
    const double total = seconds_of(input.getLength());
    const double step = tick_step(total, 12);
    for (double t = 0; t <= total + 1e-9; t += step) {
        const double x = t / std::max(total, 1e-9) * wave_width;
        h << "<line class=\"tick\" x1=\"" << number(x) << "\" x2=\"" << number(x) << "\" y1=\"" << lanes_end
          << "\" y2=\"" << lanes_end + 5 << "\"/><text class=\"axis\" x=\""
          << number(std::min(x, wave_width - 14)) << "\" y=\"" << lanes_end + 17 << "\" text-anchor=\""
          << (t == 0 ? "start" : "middle") << "\">" << number(t, step < 1 ? 1 : 0) << " s</text>\n";
    }
    h << "</svg>\n";
}

void histogram(std::ostringstream& h, const run_record& r) {
    constexpr double width = 560;
    constexpr double height = 230;
    constexpr double left = 36;
    constexpr double bottom = 34;
    const auto& words = r.analysis.words;
    float lowest = r.analysis.found.bands.min_freq;
    float highest = lowest;
    const auto counted = [&](std::size_t k) { return r.analysis.voiced.empty() || r.analysis.voiced[k]; };
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (counted(k)) {
            highest = std::max(highest, words[k].get_freq());
        }
    }
    const double span = std::max(1.0, static_cast<double>(highest) - lowest);
    constexpr int bins = 40;
    std::vector<int> count(bins, 0);
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (!counted(k)) {
            continue; // no pitch to show: its class is its neighbour's
        }
        const int b = std::min(bins - 1, static_cast<int>((words[k].get_freq() - lowest) / span * bins));
        ++count[static_cast<std::size_t>(std::max(0, b))];
    }
    const int tallest = std::max(1, *std::max_element(count.begin(), count.end()));
    const double plot_w = width - left - 10;
    const double plot_h = height - bottom - 18;
    const auto x_of = [&](double f) { return left + (f - lowest) / span * plot_w; };
    h << "<svg id=\"histogram\" viewBox=\"0 0 " << width << ' ' << height
      << "\" role=\"img\" aria-label=\"Histogram of the words' frequencies\">\n";
    for (int b = 0; b < bins; ++b) {
        const double bar = count[static_cast<std::size_t>(b)] / static_cast<double>(tallest) * plot_h;
        const double f = lowest + (b + 0.5) * span / bins;
        const char cls = r.analysis.found.bands.class_of(f);
        h << "<rect class=\"bar\" x=\"" << number(left + b * plot_w / bins + 0.5) << "\" y=\""
          << number(18 + plot_h - bar) << "\" width=\"" << number(plot_w / bins - 1) << "\" height=\""
          << number(bar) << "\" fill=\"" << colour(cls) << "\"><title>" << count[static_cast<std::size_t>(b)]
          << " words near " << number(f, 0) << " Hz</title></rect>\n";
    }
    double previous = lowest;
    const int classes = r.analysis.found.bands.count;
    for (int k = 1; k <= classes; ++k) {
        const double bound = k < classes ? r.analysis.found.bands.bound(k) : static_cast<double>(highest);
        if (k < classes) {
            const double x = x_of(bound);
            if (x >= left && x <= width - 10) {
                h << "<line class=\"bound\" x1=\"" << number(x) << "\" x2=\"" << number(x)
                  << "\" y1=\"14\" y2=\"" << number(18 + plot_h) << "\"><title>bound " << k << ": "
                  << number(bound) << " Hz</title></line>\n";
            }
        }
        const double middle = x_of((std::max(previous, static_cast<double>(lowest)) +
                                    std::min(bound, static_cast<double>(highest))) /
                                   2);
        if (middle >= left && middle <= width - 10) {
            h << "<text class=\"band\" x=\"" << number(middle) << "\" y=\"12\" text-anchor=\"middle\" fill=\""
              << colour(class_letter(k - 1)) << "\">" << class_letter(k - 1) << "</text>\n";
        }
        previous = bound;
    }
    h << "<line class=\"axis-line\" x1=\"" << left << "\" x2=\"" << width - 10 << "\" y1=\""
      << number(18 + plot_h) << "\" y2=\"" << number(18 + plot_h) << "\"/>\n";
    const double step = tick_step(span, 6);
    for (double f = std::ceil(lowest / step) * step; f <= highest + 1e-9; f += step) {
        h << "<text class=\"axis\" x=\"" << number(x_of(f)) << "\" y=\"" << number(height - bottom + 32)
          << "\" text-anchor=\"middle\">" << number(f, 0) << "</text>\n";
    }
    h << "<text class=\"axis\" x=\"" << width - 10 << "\" y=\"" << height - 2 << "\" text-anchor=\"end\">"
      << (r.request.pitch == pitch_measure::f0 ? "F0, Hz" : "Hz")
      << "</text>\n<text class=\"axis\" x=\"4\" y=\"24\">" << tallest << "</text>\n</svg>\n";
}

void grammar_graph(std::ostringstream& h, const run_record& r) {
    constexpr double width = 560;
    constexpr double height = 320;
    constexpr double cx = 280;
    constexpr double cy = 165;
    constexpr double ring = 100;
    constexpr double node = 19;
    static const grammar none;
    const grammar& g = r.classes != nullptr ? *r.classes : none;
    const auto counts = follow_counts(r.analysis.words);
    int most = 1;
    for (const auto& row : counts) {
        for (const int n : row) {
            most = std::max(most, n);
        }
    }
    std::array<double, max_class_count> x{};
    std::array<double, max_class_count> y{};
    for (int c = 0; c < g.count; ++c) {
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
            if (next == end_marker) {
                continue;
            }
            const auto to = class_index(next);
            const int n = counts[from][to];
            const double stroke = 1 + 6.0 * n / most;
            h << "<path class=\"edge\" data-from=\"" << class_letter(c) << "\" data-to=\"" << next
              << "\" stroke-width=\"" << number(stroke) << "\" marker-end=\"url(#arrow)\" d=\"";
            if (from == to) {
                // A loop on the outside of the node.
                const double ux = (x[from] - cx) / ring;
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
                const double qx = (x[from] + x[to]) / 2 - dy * 0.18;
                const double qy = (y[from] + y[to]) / 2 + dx * 0.18;
                const double s = node / std::hypot(qx - x[from], qy - y[from]);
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
    if (g.first_class >= class_letter(0) && g.first_class < class_letter(g.count)) {
        marked_arrow("start", g.first_class, -0.8, 52, node + 2, 64, "start");
    }
    if (g.last_class >= class_letter(0) && g.last_class < class_letter(g.count)) {
        marked_arrow("edge-end", g.last_class, 0.8, node + 2, 52, 64, "end");
    }
    std::array<int, max_class_count> members{};
    for (const werd& w : r.analysis.words) {
        ++members[class_index(w.get_word_class())];
    }
    for (int c = 0; c < g.count; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const char letter = class_letter(c);
        h << "<g class=\"node" << (members[i] == 0 ? " unused" : "") << "\"><circle cx=\"" << number(x[i])
          << "\" cy=\"" << number(y[i]) << "\" r=\"" << node << "\" fill=\"" << colour(letter)
          << "\"/><text x=\"" << number(x[i]) << "\" y=\"" << number(y[i] + 5) << "\" text-anchor=\"middle\">"
          << letter << "</text><title>class " << letter << ": " << members[i]
          << (members[i] == 1 ? " word" : " words") << "</title></g>\n";
    }
    h << "</svg>\n";
}

void output_strip(std::ostringstream& h, const run_record& r) {
    const auto& pieces = pieces_of(r);
    const std::int64_t total = std::max<std::int64_t>(1, r.output_pairs);
    const double x_of = wave_width / static_cast<double>(total);
    h << "<svg id=\"output\" viewBox=\"0 0 " << wave_width
      << " 52\" role=\"img\" aria-label=\"The output, piece by "
         "piece\">\n";
    for (const output_piece& p : pieces) {
        if (p.is_silence) {
            continue; // the strip ends where the spliced audio does
        }
        const std::string said = piece_said(r, static_cast<std::size_t>(&p - pieces.data()));
        h << "<rect class=\"piece " << (p.is_word ? std::string(1, p.word_class) : std::string("pause"))
          << "\"";
        if (r.piece_hrefs != nullptr) { // each from a recording of its own
            h << " data-src=\""
              << html_escaped((*r.piece_hrefs)[static_cast<std::size_t>(&p - pieces.data())]) << "\"";
        }
        h << " data-start=\"" << number(seconds_of(p.input_start), 3) << "\" data-end=\""
          << number(seconds_of(p.input_end), 3) << "\" x=\""
          << number(static_cast<double>(p.output_start) * x_of, 2) << "\" y=\"" << (p.is_word ? 0 : 10)
          << "\" width=\"" << number(std::max(0.5, static_cast<double>(p.length) * x_of), 2) << "\" height=\""
          << (p.is_word ? 30 : 10) << "\" fill=\"" << colour(p.is_word ? p.word_class : ' ') << "\"><title>"
          << number(seconds_of(p.output_start), 3)
          << " s in the output: " << (p.is_word ? std::string("word ") + p.word_class : std::string("pause"))
          << (said.empty() ? "" : " \u201c" + html_escaped(said) + "\u201d") << ", from "
          << number(seconds_of(p.input_start), 3) << "–" << number(seconds_of(p.input_end), 3) << " s of "
          << (r.piece_sources != nullptr
                  ? html_escaped((*r.piece_sources)[static_cast<std::size_t>(&p - pieces.data())])
                  : std::string("the input"))
          << "</title></rect>\n";
    }
    const double length = seconds_of(total);
    const double step = tick_step(length, 12);
    for (double t = 0; t <= length + 1e-9 && !pieces.empty(); t += step) {
        const double x = t / std::max(length, 1e-9) * wave_width;
        h << "<text class=\"axis\" x=\"" << number(std::min(x, wave_width - 14))
          << "\" y=\"46\" text-anchor=\"" << (t == 0 ? "start" : "middle") << "\">"
          << number(t, step < 1 ? 1 : 0) << " s</text>\n";
    }
    h << "</svg>\n";
}

} // namespace yammo::html_figures
