/*
 * Turns the pieces chosen for a said text into one HTML string: a heading, then a table with a row
 * for each piece, in sentence order. A piece said by a take shows where the take lies and what it
 * cost; the others give a short reason across the same columns.
 */
#include "report/said_table.h"

#include <sstream>

#include "report/html_figures.h"
#include "report/html_report.h"
#include "synthesis/say.h"

namespace yammo {

std::string said_table_html(const run_record& record) {
    using html_figures::number;
    if (record.said == nullptr) {
        return "";
    }
    std::ostringstream h;
    h << "<h2>The text, take by take</h2>\n<table class=\"said\">\n<thead><tr><th>sentence</th><th>word</th>"
         "<th>take</th><th>target</th><th>join</th><th>total</th></tr></thead>\n<tbody>\n";
    // Raised before a sentence's rows are written, so the first is 1; a sentence without pieces
    // still uses up its number.
    std::size_t number_of = 0;
    for (const std::vector<said_piece>& sentence : record.said->sentences) {
        ++number_of;
        for (const said_piece& p : sentence) {
            h << "<tr><td>" << number_of << "</td><td>" << html_escaped(p.word) << "</td>";
            if (p.how == said_piece::kind::take) {
                const take& t = p.chosen;
                h << "<td>";
                if (record.piece_sources != nullptr) { // of several recordings, which one
                    h << '#' << t.source << ' ';
                }
                h << number(seconds_of(t.start), 2) << "–" << number(seconds_of(t.end), 2) << " s</td><td>"
                  << number(p.costs.target, 2) << "</td><td>" << number(p.costs.join, 2) << "</td><td>"
                  << number(p.costs.total, 2) << "</td>";
            } else {
                // Covers take, target, join and total, so the row still fills the head's six
                // columns.
                h << "<td colspan=\"4\">"
                  << (p.how == said_piece::kind::spelled ? "spelled from its sounds" : "left out: never said")
                  << "</td>";
            }
            h << "</tr>\n";
        }
    }
    h << "</tbody>\n</table>\n";
    return h.str();
}

} // namespace yammo
