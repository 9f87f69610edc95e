/*
 * Builds the report as one HTML string. `page` writes the frame common to both kinds of report:
 * title, warnings, summary, legend, figures, sentences, output pieces and scripts. `html_report`
 * and `html_corpus_report` each hand it a callback that fills in the recording section, the first
 * with one lane and the second with the lanes `recording_lane` made beforehand. Everything goes
 * through a single string stream in page order, so the order of the writes is the order of the
 * page. Free text such as names and warnings passes through `html_escaped` on its way there.
 */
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
#include "report/html_lanes.h"
#include "report/page_assets.h"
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
    // `add` puts the comma before every part except the first, so order 2 with weighted successors
    // reads "order 2, weighted successors" and a lone setting has no comma.
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (q.pitch == pitch_measure::f0) {
        add("pitch by F0 (YIN)");
    }
    // Count and band rule are shown together as soon as either differs, since the bounds depend on
    // both.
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

// Writes `value` into the page as it stands. A caller whose text may hold markup characters has to
// pass it through `html_escaped` first.
void figure(std::ostringstream& h, const std::string& name, const std::string& value) {
    h << "<div class=\"figure\"><span class=\"name\">" << name << "</span><span class=\"value\">" << value
      << "</span></div>\n";
}

} // namespace

// Works byte by byte on text that `valid_utf8` has already been through. That cannot split a
// character, because the bytes of a multi-byte UTF-8 character are all above the ASCII range and
// fall to the default case. Both kinds of quote are replaced as well, so the result also fits
// inside an attribute value. One pass over the input means the ampersands it adds are not escaped
// a second time; calling it twice on the same text would do that.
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

// The array's length is deduced from the argument. The pieces go out in order with nothing between
// them, so a text cut at an arbitrary place joins up exactly.
template <std::size_t n> void write_pieces(std::ostringstream& h, const std::string_view (&pieces)[n]) {
    for (const std::string_view piece : pieces) {
        h << piece;
    }
}

// What decided the words, as the transcript's summary says it.
void words_by(std::ostringstream& h, const findings& f) {
    // The recogniser is tested first: for a recognised run the threshold is not mentioned, even
    // when it was found automatically.
    if (f.recognised) {
        figure(h, "words by", html_escaped(recogniser_text(f)));
    } else if (f.threshold.automatic) {
        figure(h, "words by", "-t " + html_escaped(threshold_text(f)));
    } else {
        figure(h, "words by", "threshold " + threshold_text(f));
    }
}

// The sentences, each a line of its classes; of a recognised run, the words said, in their classes' colours.
void sentences(std::ostringstream& h, const run_record& r, const generation_log& log) {
    // One piece with a text is enough to switch the whole list to words; pieces without one then
    // fall back to their class letter.
    const bool said =
        r.piece_texts != nullptr && std::any_of(r.piece_texts->begin(), r.piece_texts->end(),
                                                [](const std::string& t) { return !t.empty(); });
    h << "<ol class=\"sentences" << (said ? " said" : "") << "\">";
    // Runs on through all the sentences and is not reset for each, because the log's pieces are
    // one list for the whole output. The letters of the sentences and the word pieces must
    // therefore come in the same order. With the pieces word, pause, word and the sentence "AB", A
    // takes piece 0, the pause is skipped and B takes piece 2.
    std::size_t piece = 0;
    const auto& pieces = log.pieces;
    for (const std::string& s : log.sentences) {
        h << "<li>";
        for (const char c : s) {
            h << "<b style=\"color:" << html_figures::text_colour(c) << "\">";
            if (said) {
                // The sentence's next word is the log's next word piece.
                while (piece < pieces.size() && !(pieces[piece].is_word && !pieces[piece].is_silence)) {
                    ++piece;
                }
                // When the pieces run out before the letters, the text is empty and the letter
                // itself is shown.
                const std::string text = piece < pieces.size() ? piece_said(r, piece) : std::string();
                h << (text.empty() ? std::string(1, c) : html_escaped(text)) << "</b> ";
                // Steps past the piece just used, or the next letter would find the same one
                // again. It may run beyond the end, which the size tests above allow for.
                ++piece;
            } else {
                h << c << "</b>";
            }
        }
        h << "</li>";
    }
    h << "</ol>\n";
}

// The page around the recording's section, which `recording` writes; `corpus_size` names the recordings
// of a corpus in the title and the summary (empty: one recording). `input_href` is where the output's
// pieces find their recording, `output_href` where the page finds the output (empty: not beside it),
// which its text calls `output_label`.
std::string page(const run_record& r, const std::string& corpus_size,
                 const std::function<void(std::ostringstream&)>& recording, const std::string& input_href,
                 const std::string& output_href, const std::string& output_label) {
    const findings& f = r.analysis.found;
    // Already escaped here, as it goes into both the title and the heading. An empty `corpus_size`
    // is what marks a single recording throughout this function.
    const std::string input = corpus_size.empty() ? html_escaped(r.analysis.name) : corpus_size;
    std::ostringstream h;
    h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>yammo: " << input
      << "</title>\n<style>\n";
    write_pieces(h, page_assets::report_page_css);
    h << "</style>\n</head>\n<body>\n<h1>yammo: " << input << "</h1>\n";
    if (r.warnings != nullptr && !r.warnings->empty()) {
        h << "<section id=\"warnings\">\n<h2>" << r.warnings->size()
          << (r.warnings->size() == 1 ? " warning" : " warnings") << "</h2>\n<ul>\n";
        for (const std::string& warning : *r.warnings) {
            h << "<li>" << html_escaped(warning) << "</li>\n";
        }
        h << "</ul>\n</section>\n";
    }

    h << "<section id=\"summary\" class=\"figures\">\n";
    if (corpus_size.empty()) {
        figure(h, "recording", number(seconds_of(f.pairs), 2) + " s");
    }
    figure(h, "words", std::to_string(f.words) + " (mean " + number(f.mean_word_seconds, 2) + " s)");
    figure(h, "pauses", std::to_string(f.pauses) + " (mean " + number(f.mean_pause_seconds, 2) + " s)");
    words_by(h, f);
    const char top = class_letter(f.bands.count - 1);
    figure(h, "class bounds", class_bounds_text(f));
    if (const std::string settings = class_settings(r.request); !settings.empty()) {
        figure(h, "classes", html_escaped(settings));
    }
    figure(h, "output",
           html_escaped(r.request.output_name) + ", " + number(seconds_of(r.output_pairs), 2) + " s");
    // Asks whether there is a seed, not what it is, so a seed of 0 is shown too.
    if (r.request.seed) {
        figure(h, "seed", std::to_string(*r.request.seed));
    }
    h << "</section>\n";

    h << "<section>\n<h2>"
      << (corpus_size.empty() ? "The recording, with its words by class and its pauses"
                              : "The recordings, each with its words by class and its pauses")
      << "</h2>\n<div class=\"legend\">";
    // Without width there are no ranges to list, so one entry in the top class's colour stands for
    // all the words.
    if (!f.bands.has_width()) {
        h << "<span><i style=\"background:" << colour(top) << "\"></i>" << top
          << ": every word (the bands have no width)</span>";
    } else {
        for (int c = 0; c < f.bands.count; ++c) {
            // The lowest class starts at the lowest frequency, each other one at its own bound,
            // which is also where the class before it ends. With three classes, a minimum of 200
            // and bounds of 400 and 600, the legend reads 200–400 Hz, 400–600 Hz and from 600 Hz.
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
    // The callback writes into this same stream, so its lanes land between the legend and the info
    // line. It runs before `page` returns, which keeps the callers' captures by reference valid.
    recording(h);
    h << "<p id=\"info\" aria-live=\"polite\"></p>\n";
    h << "</section>\n<div class=\"row\">\n<section>\n<h2>Word frequencies and class bounds</h2>\n";
    html_figures::histogram(h, r);
    h << "</section>\n<section>\n<h2>Grammar: which class follows which (thicker: more often)</h2>\n";
    html_figures::grammar_graph(h, r);
    // Stands in for a missing log, so that the code below sees zero sentences and zero pieces
    // instead of testing for null each time.
    static const generation_log nothing;
    const generation_log& log = r.log != nullptr ? *r.log : nothing;
    const std::size_t count = log.sentences.size();
    h << "</section>\n</div>\n<section>\n<h2>" << count << (count == 1 ? " sentence" : " sentences")
      << "</h2>\n";
    if (count > 0) {
        sentences(h, r, log);
    }
    h << "<h2>The output, piece by piece</h2>\n";
    if (log.pieces.empty()) {
        h << "<p class=\"note\">No output was asked for (0 seconds).</p>\n";
    } else {
        h << "<div class=\"lane output\" data-src=\"" << html_escaped(output_href) << "\">\n";
        html_lanes::output(h, r, output_href, input_href);
        h << "</div>\n<p class=\"note\">"
          << (output_href.empty()
                  ? "The output is not beside this page: a click on a piece plays the stretch it came from."
                  : "Click a piece to hear it in " + html_escaped(output_label) +
                        ", then \u201cplay its source\u201d to hear where it was cut from.")
          << "</p>\n";
    }
    h << said_table_html(r);
    // The scripts come at the end of the body, when the lanes they work on already exist. The
    // library goes before its plugins, and the page's own script last, since it uses them. They
    // are written unescaped because a browser does not decode entities inside a script element, so
    // none of them may contain a closing script tag.
    h << "</section>\n<script>\n";
    write_pieces(h, page_assets::wavesurfer);
    h << "\n";
    write_pieces(h, page_assets::regions);
    h << "\n";
    write_pieces(h, page_assets::timeline);
    h << "\n</script>\n<script>\n";
    write_pieces(h, page_assets::report_page_js);
    h << "</script>\n</body>\n</html>\n";
    return h.str();
}

// Where the page finds the run's output: beside it, as a file; nowhere for standard output.
std::string output_href(const run_request& request) {
    const std::string& output = request.output_name;
    // A page written to standard output has no folder that a relative link could start from, so it
    // gets no link either.
    if (output.empty() || output == "-" || request.report_name.empty() || request.report_name == "-") {
        return "";
    }
    return audio_href(output, request.report_name);
}

} // namespace

std::string html_report(const run_record& r, const std::string& audio_href,
                        const std::optional<std::string>& output_href_given,
                        const std::optional<audio_labels>& labels) {
    // A given but empty href is kept and means there is no output to play; only an absent one
    // falls back to the path worked out from the request.
    const std::string played_output = output_href_given.value_or(output_href(r.request));
    // The label changes only the text a reader sees; the lane keeps the real href to play from.
    const std::string input_label = labels ? labels->input : audio_href;
    return page(
        r, "",
        [&](std::ostringstream& h) {
            h << "<div class=\"lane\" data-src=\"" << html_escaped(audio_href) << "\">\n";
            html_lanes::recording(h, r, "waveform", audio_href);
            h << "</div>\n";
            if (audio_href.empty()) {
                h << "<p class=\"note\">This page was made from standard input: playback needs the recording "
                     "as a file beside the page (run yammo on the file itself).</p>\n";
            } else {
                h << "<p class=\"note\">Click a word or a pause to hear it from " << html_escaped(input_label)
                  << ". Zoom with the wheel, the buttons or the keys + - 0; the arrows scroll.</p>\n";
            }
        },
        audio_href, played_output, labels ? labels->output : played_output);
}

// Returns finished HTML, so the corpus page needs only the strings and not each recording's
// record. `index` is part of the waveform's id as well as the heading, so it must differ between
// the lanes of one page.
std::string recording_lane(const run_record& r, std::size_t index, const std::string& audio_href) {
    std::ostringstream h;
    h << "<div class=\"lane\" data-src=\"" << html_escaped(audio_href) << "\">\n<h3>" << index << ": "
      << html_escaped(r.analysis.name) << "</h3>\n";
    html_lanes::recording(h, r, "waveform-" + std::to_string(index), audio_href);
    h << "</div>\n";
    return h.str();
}

// The size text, "3 recordings" for three lanes, is never empty, which makes `page` choose its
// wording for several. The input href is left empty because no single recording fits all the
// pieces; `piece_hrefs` in the record can name one for each.
std::string html_corpus_report(const run_record& pooled, const std::vector<std::string>& lanes) {
    const std::string size = std::to_string(lanes.size()) + " recordings";
    return page(
        pooled, size,
        [&](std::ostringstream& h) {
            for (const std::string& lane : lanes) {
                h << lane;
            }
            h << "<p class=\"note\">Click a word or a pause to hear it from its recording. Zoom with the "
                 "wheel, "
                 "the buttons or the keys + - 0; the arrows scroll.</p>\n";
        },
        "", output_href(pooled.request), output_href(pooled.request));
}

} // namespace yammo
