/*
 * Builds the workbench's whole HTML page as one string, from the settings in use and a token. The
 * form comes first, with each control set to its current value, then the list of warnings, the
 * frame for the report and the script. Number fields go through one helper, which leaves an unset
 * value empty; the sliders and the grammar's choice are written out in place. Nothing is kept
 * between calls.
 */
#include "report/workbench_page.h"

#include <sstream>

#include "report/html_report.h"
#include "report/workbench_js.h"

namespace yammo {

namespace {

// Dark text on white and a blue of 7:1, so that every text meets WCAG AA's 4.5:1. The panel and the
// warnings take what they need and the report the rest of the window, which alone scrolls: the panel
// stays in sight.
constexpr const char* style = R"(
html, body { height: 100%; }
body { margin: 0; font: 14px/1.4 system-ui, sans-serif; color: #1a1a1a; background: #fff;
       display: flex; flex-direction: column; overflow: hidden; }
#panel { flex: none; background: #f4f6f8; border-bottom: 1px solid #c8cdd2;
         padding: 8px 12px; display: flex; flex-wrap: wrap; gap: 6px 18px; align-items: center; }
#panel label { display: inline-flex; gap: 6px; align-items: center; color: #1a1a1a; }
#panel input[type=number] { width: 6em; }
#panel input[name=seed] { width: 8.5em; }
#panel button { font: inherit; padding: 3px 12px; color: #fff; background: #0b4f8a; border: 0; border-radius: 3px; }
#panel output { min-width: 3.5em; font-variant-numeric: tabular-nums; }
#output { height: 32px; width: 16em; }
#status { color: #1a1a1a; }
#status.failed { color: #9b1c1c; }
#warnings { flex: none; max-height: 30vh; overflow: auto; margin: 0; padding: 4px 12px 4px 28px;
            color: #6b3d00; background: #fff8e6; }
#warnings:empty { display: none; }
#report { flex: 1 1 auto; min-height: 0; width: 100%; border: 0; display: block; }
)";

// An empty value lets the placeholder "default" show, so a setting that was never given can be
// told from one given as 0. The name and label go in unescaped and must be plain literals, as they
// are in the calls below.
void number_field(std::ostream& h, const char* name, const char* label, const std::optional<long long>& value,
                  long long least, long long most) {
    h << "<label>" << label << " <input type=\"number\" name=\"" << name << "\" min=\"" << least
      << "\" max=\"" << most << "\" step=\"1\" placeholder=\"default\" value=\""
      << (value ? std::to_string(*value) : "") << "\"></label>\n";
}

} // namespace

std::string workbench_page(const workbench_controls& c, const std::string& token) {
    std::ostringstream h;
    // The token travels in an attribute of the body, where the script can read it. The form's
    // submit is cancelled, since the browser would otherwise load the page anew when Enter is
    // pressed in a field. With an automatic threshold the slider keeps its number but is disabled,
    // and the text beside it reads "auto".
    h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>yammo serve: "
      << html_escaped(c.input) << "</title>\n<style>" << style << "</style>\n</head>\n<body data-token=\""
      << html_escaped(token) << "\">\n<form id=\"panel\" onsubmit=\"return false\">\n<strong>"
      << html_escaped(c.input) << "</strong>\n"
      << "<label>threshold <input type=\"range\" name=\"threshold\" min=\"100\" max=\"8000\" step=\"50\" "
         "value=\""
      << c.threshold << "\"" << (c.automatic ? " disabled" : "") << "><output id=\"threshold-shown\">"
      << (c.automatic ? "auto" : std::to_string(c.threshold)) << "</output></label>\n"
      << "<label><input type=\"checkbox\" name=\"auto\"" << (c.automatic ? " checked" : "")
      << "> auto</label>\n"
      << "<label>pad <input type=\"range\" name=\"pad\" min=\"0\" max=\"200\" step=\"5\" value=\"" << c.pad_ms
      << "\"><output id=\"pad-shown\">" << c.pad_ms << " ms</output></label>\n";
    // An unset limit stays unset on its way to the wider type, rather than becoming 0.
    const auto wider = [](const std::optional<int>& v) {
        return v ? std::optional<long long>(*v) : std::nullopt;
    };
    number_field(h, "min-word", "min word (ms)", wider(c.min_word_ms), 10, 5000);
    number_field(h, "max-word", "max word (ms)", wider(c.max_word_ms), 0, 60000);
    // The choice of words is disabled unless the words were recognised, because that grammar
    // cannot be walked without them.
    h << "<label>classes <input type=\"range\" name=\"classes\" min=\"2\" max=\"12\" step=\"1\" value=\""
      << c.classes << "\"><output id=\"classes-shown\">" << c.classes << "</output></label>\n"
      << "<label>grammar <select name=\"grammar\"><option value=\"classes\""
      << (c.word_grammar ? "" : " selected") << ">classes</option><option value=\"words\""
      << (c.word_grammar ? " selected" : "") << (c.recognised ? "" : " disabled")
      << ">words</option></select></label>\n";
    // The seed's upper bound is the largest 32-bit unsigned number, which a 32-bit int could not
    // hold; hence the helper's long long.
    number_field(h, "seed", "seed", static_cast<long long>(c.seed), 0, 4294967295LL);
    h << "<span id=\"counts\"></span>\n<audio id=\"output\" controls preload=\"none\"></audio>\n"
      << "<button type=\"button\" id=\"save\" title=\"writes";
    // The names end up in the button's title, each after a space, so its tooltip reads as "writes"
    // and the list of files.
    for (const std::string& name : c.saved_names) {
        h << ' ' << html_escaped(name);
    }
    // The script stands last in the body, so every element above it exists when it runs. It is
    // inserted as it is, because browsers do not decode entities inside a script; its text must
    // therefore never contain a closing script tag.
    h << "\">save</button>\n<span id=\"status\" role=\"status\"></span>\n</form>\n"
      << "<ul id=\"warnings\" aria-label=\"warnings\"></ul>\n"
      << "<iframe id=\"report\" title=\"the run's report\"></iframe>\n<script>" << workbench_js
      << "</script>\n</body>\n</html>\n";
    return h.str();
}

} // namespace yammo
