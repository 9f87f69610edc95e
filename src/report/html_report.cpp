#include "report/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <sstream>
#include <vector>

#include "report/analysis_json.h"
#include "report/valid_utf8.h"

namespace yammo {

namespace {

// Cool to warm, from the lowest class to the highest.
constexpr const char* class_colours[max_class_count] = {"#4e79a7", "#76b7b2", "#59a14f", "#edc948",
                                                        "#f28e2b", "#e15759", "#b07aa1", "#ff9da7",
                                                        "#9c755f", "#bab0ac", "#86bcb6", "#d37295"};
constexpr const char* pause_colour = "#9a9a9a";

const char* colour(char word_class) {
    return word_class >= class_letter(0) && word_class < class_letter(max_class_count)
               ? class_colours[class_index(word_class)]
               : pause_colour;
}

// The pitch, class and grammar settings that differ from the defaults, in a line; empty: none do.
std::string class_settings(const run_request& q) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (q.pitch == pitch_measure::f0) {
        add("pitch by F0 (YIN)");
    }
    if (q.classes.count != class_count || q.classes.bands != band_rule::equal) {
        add(std::to_string(q.classes.count) + " classes, " + name_of(q.classes.bands) + " bands");
    }
    if (q.chain.order > 1) {
        add("order " + std::to_string(q.chain.order));
    }
    if (q.chain.weighted) {
        add("weighted successors");
    }
    if (!q.follow_name.empty()) {
        add("following " + q.follow_name);
    }
    return text;
}

std::string number(double v, int decimals = 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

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
                          const std::string& said = "") {
    std::string t = is_word ? std::string("word ") + word_class : std::string("pause");
    if (!said.empty()) {
        t += " \u201c" + said + "\u201d";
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

void waveform(std::ostringstream& h, const run_record& r, const std::string& id = "waveform") {
    const sample& input = r.run.input;
    const int pairs = std::max(1, input.getLength());
    const double x_of = wave_width / pairs;
    h << "<svg id=\"" << id << "\" viewBox=\"0 0 " << wave_width << ' ' << lanes_end + 22
      << "\" role=\"img\" aria-label=\"The recording with its words and pauses\">\n";
    // Behind the wave a tint of each word's class; below it a lane of words and a lane of pauses, which
    // stay visible however long the recording is, and are what a click plays.
    for (const werd& w : r.run.words) {
        h << "<rect class=\"tint\" x=\"" << number(w.get_start() * x_of, 2) << "\" y=\"0\" width=\""
          << number(std::max(1.0, (w.get_end() - w.get_start()) * x_of), 2) << "\" height=\"" << wave_height
          << "\" fill=\"" << colour(w.get_word_class()) << "\"/>\n";
    }
    for (std::size_t k = 0; k < r.run.words.size(); ++k) {
        const werd& w = r.run.words[k];
        h << "<rect class=\"word " << w.get_word_class() << "\" data-start=\""
          << number(seconds_of(w.get_start()), 3) << "\" data-end=\"" << number(seconds_of(w.get_end()), 3)
          << "\" x=\"" << number(w.get_start() * x_of, 2) << "\" y=\"" << word_lane << "\" width=\""
          << number(std::max(1.0, (w.get_end() - w.get_start()) * x_of), 2) << "\" height=\"16\" fill=\""
          << colour(w.get_word_class()) << "\"><title>"
          << stretch_title(w.get_word_class(), w.get_start(), w.get_end(), w.get_freq(), true,
                           html_escaped(word_text(r.run, k)))
          << "</title></rect>\n";
        // What it says, on the lane itself where the word is wide enough to hold it.
        const std::string said = html_escaped(word_text(r.run, k));
        if (!said.empty() && (w.get_end() - w.get_start()) * x_of >= 5.5 * static_cast<double>(said.size())) {
            h << "<text class=\"said\" font-size=\"9\" fill=\"#fff\" pointer-events=\"none\" x=\""
              << number(w.get_start() * x_of + 1, 2) << "\" y=\"" << word_lane + 12 << "\">" << said
              << "</text>\n";
        }
    }
    for (const werd& p : r.run.pauses) {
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
    const auto& words = r.run.words;
    float lowest = r.run.found.bands.min_freq;
    float highest = lowest;
    const auto counted = [&](std::size_t k) { return r.run.voiced.empty() || r.run.voiced[k]; };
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
        const char cls = r.run.found.bands.class_of(f);
        h << "<rect class=\"bar\" x=\"" << number(left + b * plot_w / bins + 0.5) << "\" y=\""
          << number(18 + plot_h - bar) << "\" width=\"" << number(plot_w / bins - 1) << "\" height=\""
          << number(bar) << "\" fill=\"" << colour(cls) << "\"><title>" << count[static_cast<std::size_t>(b)]
          << " words near " << number(f, 0) << " Hz</title></rect>\n";
    }
    double previous = lowest;
    const int classes = r.run.found.bands.count;
    for (int k = 1; k <= classes; ++k) {
        const double bound = k < classes ? r.run.found.bands.bound(k) : static_cast<double>(highest);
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
    const grammar& g = r.run.classes;
    const auto counts = follow_counts(r.run.words);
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
    for (const werd& w : r.run.words) {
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
    const auto& pieces = r.run.log.pieces;
    const std::int64_t total = std::max<std::int64_t>(1, r.run.output.length);
    const double x_of = wave_width / static_cast<double>(total);
    h << "<svg id=\"output\" viewBox=\"0 0 " << wave_width
      << " 52\" role=\"img\" aria-label=\"The output, piece by "
         "piece\">\n";
    for (const output_piece& p : pieces) {
        if (p.is_silence) {
            continue; // the strip ends where the spliced audio does
        }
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
          << (piece_text(r.run, p).empty() ? "" : " \u201c" + html_escaped(piece_text(r.run, p)) + "\u201d")
          << ", from " << number(seconds_of(p.input_start), 3) << "–" << number(seconds_of(p.input_end), 3)
          << " s of "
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

void figure(std::ostringstream& h, const std::string& name, const std::string& value) {
    h << "<div class=\"figure\"><span class=\"name\">" << name << "</span><span class=\"value\">" << value
      << "</span></div>\n";
}

const char* style = R"(
body { font: 14px/1.4 system-ui, sans-serif; color: #222; background: #fff; margin: 16px 24px; max-width: 1240px; }
h1 { font-size: 20px; margin: 0 0 8px; }
h2 { font-size: 15px; margin: 14px 0 4px; }
svg { display: block; width: 100%; height: auto; }
.figures { display: flex; flex-wrap: wrap; gap: 4px 22px; }
.figure .name { color: #666; margin-right: 6px; }
.figure .value { font-weight: 600; }
.row { display: flex; gap: 24px; }
.row > section { flex: 1; min-width: 0; }
rect.tint { fill-opacity: 0.3; pointer-events: none; }
rect.word { cursor: pointer; }
rect.word:hover, rect.piece:hover { fill-opacity: 0.9; stroke: #222; }
rect.pause { cursor: pointer; }
rect.piece { cursor: pointer; }
path.wave { stroke: #333; stroke-width: 1; fill: none; }
.tick, .axis-line { stroke: #888; }
text.axis { font-size: 11px; fill: #555; }
text.band { font-size: 12px; font-weight: 700; }
line.bound { stroke: #333; stroke-dasharray: 4 3; }
path.edge, path.start, path.edge-end { stroke: #555; fill: none; stroke-opacity: 0.75; }
path.start, path.edge-end { stroke-width: 1.5; stroke-dasharray: 5 3; }
g.node text { font-weight: 700; fill: #fff; font-size: 15px; }
g.node.unused circle { fill-opacity: 0.25; }
text.label { font-size: 12px; fill: #444; }
.legend span { display: inline-block; margin-right: 14px; }
.legend i { display: inline-block; width: 12px; height: 12px; vertical-align: -1px; margin-right: 4px; }
.sentences { font-family: ui-monospace, monospace; max-height: 150px; overflow: auto; border: 1px solid #ddd;
  padding: 4px 8px; margin: 0; columns: 3; font-size: 12px; list-style-position: inside;
  word-break: break-all; }
.sentences b { font-weight: 400; }
.note { color: #666; font-size: 12px; }
)";

} // namespace

std::string html_escaped(const std::string& text) {
    std::string out;
    for (const char c : valid_utf8(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// The page around the recording's section, which `recording` writes; `corpus_size` names the recordings
// of a corpus in the title and the summary (empty: one recording).
std::string page(const run_record& r, const std::string& corpus_size,
                 const std::function<void(std::ostringstream&)>& recording) {
    const findings& f = r.run.found;
    const std::string input = corpus_size.empty() ? html_escaped(r.request.input_name) : corpus_size;
    std::ostringstream h;
    h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>yammo: " << input
      << "</title>\n<style>" << style << "</style>\n</head>\n<body>\n<h1>yammo: " << input << "</h1>\n";

    h << "<section id=\"summary\" class=\"figures\">\n";
    if (corpus_size.empty()) {
        figure(h, "recording", number(seconds_of(f.pairs), 2) + " s");
    }
    figure(h, "words", std::to_string(f.words) + " (mean " + number(f.mean_word_seconds, 2) + " s)");
    figure(h, "pauses", std::to_string(f.pauses) + " (mean " + number(f.mean_pause_seconds, 2) + " s)");
    figure(h, "threshold", threshold_text(f)); // what the transcript's summary says
    const char top = class_letter(f.bands.count - 1);
    figure(h, "class bounds", class_bounds_text(f));
    if (const std::string settings = class_settings(r.request); !settings.empty()) {
        figure(h, "classes", html_escaped(settings));
    }
    figure(h, "output",
           html_escaped(r.request.output_name) + ", " + number(seconds_of(r.run.output.length), 2) + " s");
    if (r.request.seed) {
        figure(h, "seed", std::to_string(*r.request.seed));
    }
    h << "</section>\n";

    h << "<section>\n<h2>The recording, with its words by class and its pauses</h2>\n<div class=\"legend\">";
    if (!f.bands.has_width()) {
        h << "<span><i style=\"background:" << colour(top) << "\"></i>" << top
          << ": every word (the bands have no width)</span>";
    } else {
        for (int c = 0; c < f.bands.count; ++c) {
            const double low = c == 0 ? f.bands.min_freq : f.bands.bound(c);
            h << "<span><i style=\"background:" << class_colours[c] << "\"></i>" << class_letter(c) << " ";
            if (c < f.bands.count - 1) {
                h << number(low, 0) << "–" << number(f.bands.bound(c + 1), 0) << " Hz";
            } else {
                h << "from " << number(low, 0) << " Hz";
            }
            h << "</span>";
        }
    }
    h << "<span><i style=\"background:" << pause_colour << "\"></i>pause</span></div>\n";
    recording(h);
    h << "</section>\n<div class=\"row\">\n<section>\n<h2>Word frequencies and class bounds</h2>\n";
    histogram(h, r);
    h << "</section>\n<section>\n<h2>Grammar: which class follows which (thicker: more often)</h2>\n";
    grammar_graph(h, r);
    const std::size_t sentences = r.run.log.sentences.size();
    h << "</section>\n</div>\n<section>\n<h2>" << sentences << (sentences == 1 ? " sentence" : " sentences")
      << "</h2>\n";
    if (sentences > 0) {
        h << "<ol class=\"sentences\">";
    }
    for (const std::string& s : r.run.log.sentences) {
        h << "<li>";
        for (const char c : s) {
            h << "<b style=\"color:" << colour(c) << "\">" << c << "</b>";
        }
        h << "</li>";
    }
    h << (sentences > 0 ? "</ol>\n" : "") << "<h2>The output, piece by piece</h2>\n";
    if (r.run.log.pieces.empty()) {
        h << "<p class=\"note\">No output was asked for (0 seconds).</p>\n";
    }
    output_strip(h, r);
    // A corpus's page plays each stretch from its own recording, which the lane or piece names.
    const char* source =
        corpus_size.empty() ? "player.dataset.src" : "(el.closest('[data-src]') || player).dataset.src";
    h << "</section>\n<script>\n"
         "const player = document.getElementById('player');\n"
         "if (player) {\n"
         "  for (const el of document.querySelectorAll('[data-start]')) {\n"
         "    el.addEventListener('click', () => {\n"
         "      player.src = "
      << source
      << " + '#t=' + el.dataset.start + ',' + el.dataset.end;\n"
         "      player.play().catch(() => {});\n"
         "    });\n"
         "  }\n"
         "}\n"
         "</script>\n</body>\n</html>\n";
    return h.str();
}

} // namespace

std::string html_report(const run_record& r, const std::string& audio_href) {
    return page(r, "", [&](std::ostringstream& h) {
        waveform(h, r);
        if (!audio_href.empty()) {
            h << "<audio id=\"player\" preload=\"none\" data-src=\"" << html_escaped(audio_href)
              << "\"></audio>\n"
              << "<p class=\"note\">Click a word, a pause or a piece of the output to hear it from "
              << html_escaped(audio_href) << ".</p>\n";
        }
    });
}

std::string recording_lane(const run_record& r, std::size_t index, const std::string& audio_href) {
    std::ostringstream h;
    h << "<div class=\"lane\" data-src=\"" << html_escaped(audio_href) << "\">\n<h3>" << index << ": "
      << html_escaped(r.request.input_name) << "</h3>\n";
    waveform(h, r, "waveform-" + std::to_string(index));
    h << "</div>\n";
    return h.str();
}

std::string html_corpus_report(const run_record& pooled, const std::vector<std::string>& lanes) {
    const std::string size = std::to_string(lanes.size()) + " recordings";
    return page(pooled, size, [&](std::ostringstream& h) {
        for (const std::string& lane : lanes) {
            h << lane;
        }
        h << "<audio id=\"player\" preload=\"none\" data-src=\"\"></audio>\n"
          << "<p class=\"note\">Click a word, a pause or a piece of the output to hear it from its "
             "recording.</p>\n";
    });
}

} // namespace yammo
