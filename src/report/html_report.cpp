#include "report/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <sstream>
#include <vector>

#include "report/analysis_json.h"
#include "report/html_figures.h"
#include "report/said_table.h"
#include "report/valid_utf8.h"
#include "request/run_request.h"

namespace yammo {

namespace {

using html_figures::class_colours;
using html_figures::colour;
using html_figures::number;
using html_figures::pause_colour;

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
    const findings& f = r.analysis.found;
    const std::string input = corpus_size.empty() ? html_escaped(r.analysis.name) : corpus_size;
    std::ostringstream h;
    h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>yammo: " << input
      << "</title>\n<style>" << style << "</style>\n</head>\n<body>\n<h1>yammo: " << input << "</h1>\n";

    h << "<section id=\"summary\" class=\"figures\">\n";
    if (corpus_size.empty()) {
        figure(h, "recording", number(seconds_of(f.pairs), 2) + " s");
    }
    figure(h, "words", std::to_string(f.words) + " (mean " + number(f.mean_word_seconds, 2) + " s)");
    figure(h, "pauses", std::to_string(f.pauses) + " (mean " + number(f.mean_pause_seconds, 2) + " s)");
    // What the transcript's summary says.
    if (f.recognised) {
        figure(h, "words by", html_escaped(recogniser_text(f)));
    } else {
        figure(h, "threshold", threshold_text(f));
    }
    const char top = class_letter(f.bands.count - 1);
    figure(h, "class bounds", class_bounds_text(f));
    if (const std::string settings = class_settings(r.request); !settings.empty()) {
        figure(h, "classes", html_escaped(settings));
    }
    figure(h, "output",
           html_escaped(r.request.output_name) + ", " + number(seconds_of(r.output_pairs), 2) + " s");
    if (r.request.seed) {
        figure(h, "seed", std::to_string(*r.request.seed));
    }
    h << "</section>\n";

    h << "<section>\n<h2>"
      << (corpus_size.empty() ? "The recording, with its words by class and its pauses"
                              : "The recordings, each with its words by class and its pauses")
      << "</h2>\n<div class=\"legend\">";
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
    html_figures::histogram(h, r);
    h << "</section>\n<section>\n<h2>Grammar: which class follows which (thicker: more often)</h2>\n";
    html_figures::grammar_graph(h, r);
    static const generation_log nothing;
    const generation_log& log = r.log != nullptr ? *r.log : nothing;
    const std::size_t sentences = log.sentences.size();
    h << "</section>\n</div>\n<section>\n<h2>" << sentences << (sentences == 1 ? " sentence" : " sentences")
      << "</h2>\n";
    if (sentences > 0) {
        h << "<ol class=\"sentences\">";
    }
    for (const std::string& s : log.sentences) {
        h << "<li>";
        for (const char c : s) {
            h << "<b style=\"color:" << colour(c) << "\">" << c << "</b>";
        }
        h << "</li>";
    }
    h << (sentences > 0 ? "</ol>\n" : "") << "<h2>The output, piece by piece</h2>\n";
    if (log.pieces.empty()) {
        h << "<p class=\"note\">No output was asked for (0 seconds).</p>\n";
    }
    html_figures::output_strip(h, r);
    h << said_table_html(r);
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
        html_figures::waveform(h, r);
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
      << html_escaped(r.analysis.name) << "</h3>\n";
    html_figures::waveform(h, r, "waveform-" + std::to_string(index));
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
