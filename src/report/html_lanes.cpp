/*
 * Writes the zoomable lanes of the report page as HTML: zoom buttons, an empty place for the
 * waveform, and a JSON block with the data to draw there. A recording's lane carries waveform
 * levels, words and pauses, while the output's lane carries a flat line and the pieces that were
 * joined, each with its place in its source. Both build a JSON object and hand it to one shared
 * function, which adds the common fields, escapes the text and writes the markup. Times go into
 * the data in seconds, converted from pairs.
 */
#include "report/html_lanes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "report/html_figures.h"
#include "report/html_report.h"
#include "report/valid_utf8.h"
#include "report/waveform_peaks.h"
#include "request/run_request.h"

namespace yammo::html_lanes {

namespace {

using html_figures::number;
using nlohmann::json;

// Rounded to the millisecond, so 12.34567 becomes 12.346 and the JSON stays short.
double seconds(std::int64_t pairs) {
    return std::round(seconds_of(pairs) * 1000) / 1000;
}

// For a word the result reads like: word C “text” (confidence 0.87), 12.345–12.900 s, 431 Hz. The
// quoted text and the confidence drop out when absent; for a pause the class and frequency are
// ignored, so callers may pass anything there.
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

// Each level carries its own bin width in pairs, so the reader can place its bins in time. The
// flat level made for the output has the same three keys and must change along with these.
json levels_of(const std::vector<peak_level>& levels) {
    json list = json::array();
    for (const peak_level& level : levels) {
        list.push_back({{"pairs", level.pairs_per_bin},
                        {"highs", base64_of(level.highs)},
                        {"lows", base64_of(level.lows)}});
    }
    return list;
}

json colours_of(const run_record& r) {
    json colours = json::object();
    // At least the first class gets a colour, even when no bands were found. The count must not
    // exceed max_class_count, the size of the palette.
    for (int c = 0; c < std::max(1, r.analysis.found.bands.count); ++c) {
        colours[std::string(1, class_letter(c))] = html_figures::class_colours[c];
    }
    return colours;
}

// The lane's data, its zoom buttons, its waveform's place and its player.
void lane(std::ostringstream& h, json data, const std::string& id, const std::string& href) {
    data["rate"] = SAMPLE_RATE;
    data["pause_colour"] = html_figures::pause_colour;
    // Inside a script element nothing may read as a tag: every < is written as JSON's \u003c.
    const std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        // A < can stand only inside a JSON string, as JSON's own syntax has none, so the escape
        // leaves the parsed data unchanged.
        if (c == '<') {
            safe += "\\u003c";
        } else {
            safe += c;
        }
    }
    h << "<div class=\"zoom\" role=\"toolbar\" aria-label=\"zoom\">"
         "<button type=\"button\" data-zoom=\"out\" title=\"zoom out (-)\">−</button>"
         "<button type=\"button\" data-zoom=\"in\" title=\"zoom in (+)\">+</button>"
         "<button type=\"button\" data-zoom=\"10\" title=\"10 seconds in view\">10 s</button>"
         "<button type=\"button\" data-zoom=\"fit\" title=\"all of it (0)\">all</button>"
         "<span class=\"shown\"></span></div>\n"
      << "<div class=\"wave\" id=\"" << id << "\"></div>\n";
    // An empty href leaves the player out.
    if (!href.empty()) {
        h << "<audio preload=\"none\"></audio>\n";
    }
    h << "<script type=\"application/json\" class=\"lane-data\">" << safe << "</script>\n";
}

} // namespace

void recording(std::ostringstream& h, const run_record& r, const std::string& id, const std::string& href) {
    const analysis_record& a = r.analysis;
    json data;
    // The held audio gives the length where there is any; otherwise the analysis's own pair count
    // does.
    data["duration"] = seconds(std::max(1, a.audio != nullptr ? a.audio->getLength() : a.pairs));
    // An empty sample takes the place of audio that is not held, so that waveform_peaks can be
    // called the same way in both cases.
    static const sample nothing;
    data["levels"] = levels_of(waveform_peaks(a.audio != nullptr ? *a.audio : nothing));
    data["colours"] = colours_of(r);
    json words = json::array();
    for (std::size_t k = 0; k < a.words.size(); ++k) {
        const werd& w = a.words[k];
        // Made valid once, before it goes into both the title and the text field, so the two
        // agree.
        const std::string said = valid_utf8(word_text(a, k));
        json word{{"start", seconds(w.get_start())},
                  {"end", seconds(w.get_end())},
                  {"class", std::string(1, w.get_word_class())},
                  {"title", stretch_title(w.get_word_class(), w.get_start(), w.get_end(), w.get_freq(), true,
                                          said, word_confidence(a, k))}};
        // The text key is absent, not empty, for a word nothing was said for.
        if (!said.empty()) {
            word["text"] = said;
        }
        words.push_back(std::move(word));
    }
    data["words"] = std::move(words);
    // In time order on the page, however the analysis sorted them.
    std::vector<const werd*> pauses;
    // Pointers are sorted because the record is const and its order must stay. They point into
    // a.pauses, which does not change while they are in use.
    for (const werd& p : a.pauses) {
        pauses.push_back(&p);
    }
    std::sort(pauses.begin(), pauses.end(),
              [](const werd* x, const werd* y) { return x->get_start() < y->get_start(); });
    json list = json::array();
    for (const werd* p : pauses) {
        // The blank class and zero frequency are placeholders that a pause's title does not use.
        list.push_back({{"start", seconds(p->get_start())},
                        {"end", seconds(p->get_end())},
                        {"title", stretch_title(' ', p->get_start(), p->get_end(), 0, false)}});
    }
    data["pauses"] = std::move(list);
    lane(h, std::move(data), id, href);
}

void output(std::ostringstream& h, const run_record& r, const std::string& href,
            const std::string& input_href) {
    const auto& pieces = pieces_of(r);
    json data;
    const double duration = seconds(std::max<std::int64_t>(1, r.output_pairs));
    data["duration"] = duration;
    // No waveform of its own: the output is not held, only its plan; a flat line under its pieces.
    const std::size_t bins = static_cast<std::size_t>(std::ceil(duration)) + 1;
    const std::vector<std::int8_t> flat(bins, 0);
    data["levels"] =
        json::array({{{"pairs", SAMPLE_RATE}, {"highs", base64_of(flat)}, {"lows", base64_of(flat)}}});
    data["colours"] = colours_of(r);
    json list = json::array();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const output_piece& p = pieces[k];
        if (p.is_silence) {
            // k still counts the skipped silences, because the sources, links and spoken texts are
            // looked up by the piece's place in the full list.
            continue; // the lane ends where the spliced audio does
        }
        const std::string said = valid_utf8(piece_said(r, k));
        // Without a list of sources every piece is taken to come from the one input, and its link
        // falls back to input_href in the same way below.
        const std::string source =
            r.piece_sources != nullptr ? valid_utf8((*r.piece_sources)[k]) : "the input";
        json piece{{"start", seconds(p.output_start)},
                   {"end", seconds(p.output_start + p.length)},
                   {"title", number(seconds_of(p.output_start), 3) + " s in the output: " +
                                 (p.is_word ? std::string("word ") + p.word_class : std::string("pause")) +
                                 (said.empty() ? "" : " \u201c" + said + "\u201d") + ", from " +
                                 number(seconds_of(p.input_start), 3) + "–" +
                                 number(seconds_of(p.input_end), 3) + " s of " + source}};
        if (p.is_word) {
            piece["class"] = std::string(1, p.word_class);
        }
        if (!said.empty()) {
            piece["text"] = said;
        }
        const std::string source_href = r.piece_hrefs != nullptr ? (*r.piece_hrefs)[k] : input_href;
        // Each piece carries its own link and range in the source, because neighbouring pieces may
        // come from different recordings.
        piece["source"] = {
            {"href", source_href}, {"start", seconds(p.input_start)}, {"end", seconds(p.input_end)}};
        list.push_back(std::move(piece));
    }
    data["pieces"] = std::move(list);
    // The id is fixed, so a page can hold one output lane; recordings get theirs from the caller.
    lane(h, std::move(data), "output", href);
}

} // namespace yammo::html_lanes
