/*
 * Fills an analysis, a request and a generation log by hand and searches the page html_report
 * makes of them, without running the program. Tests change the fixture's fields and then call
 * page(), which builds a new record each time, so a change shows only in pages made after it.
 * Markup is searched as exact text, while report_lanes reads back the data the page carries for
 * its lanes. Times in pairs become seconds at 44100 a second.
 */
#include "report/html_report.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "analysis/pitch_classes.h"
#include "request/run_request.h"
#include "support/report_page.h"
#include "support/small_samples.h"

using namespace yammo;

namespace {

// Two words of a second's recording, classed A and B, spoken "hello" and "</script><b>", and an output
// of both: a page made from it in code, with whatever the case changes.
struct report_fixture {
    // One second of a square wave that repeats every 100 pairs, 50 high and 50 low, so the input
    // lane has levels to show.
    sample audio = pairs_of(44100, [](int i) { return i % 100 < 50 ? 9000 : -9000; });
    analysis_record analysis;
    run_request request;
    generation_log log;
    // One text for each piece of the log, with an empty one for the pause, whereas
    // analysis.word_texts has one for each word.
    std::vector<std::string> said{"hello", "", "</script><b>"};
    std::vector<std::string> warnings;

    report_fixture() {
        analysis.name = "talk.wav";
        analysis.pairs = audio.getLength();
        // Points at this object's own audio, so a copy of the fixture would still refer to the
        // original's samples.
        analysis.audio = &audio;
        // In seconds the words run from 0.1 to 0.3 and from 0.5 to 0.7, and the pause below fills
        // the gap between them exactly.
        analysis.words = {werd(4410, 13230, 150, 'A'), werd(22050, 30870, 300, 'B')};
        analysis.pauses = {werd(13230, 22050, 0)};
        analysis.word_texts = {"hello", "</script><b>"};
        analysis.found.pairs = audio.getLength();
        analysis.found.words = 2;
        // The number behind "threshold 1500" in the summary. It stays set in the cases where
        // something else decides the words.
        analysis.found.bound = 1500;
        analysis.found.bands = find_bands(analysis.words, {.count = 2});
        request.output_name = "talk_out.wav";
        request.report_name = "talk.html";
        log.sentences = {"AB"};
        // The pieces follow one another without a gap: each is 8820 pairs long, so they start at
        // 0, 8820 and 17640 and end at the 26460 that page() gives as the output's length. A word
        // piece's .word is its index in analysis.words.
        log.pieces = {{.is_word = true,
                       .word_class = 'A',
                       .input_start = 4410,
                       .input_end = 13230,
                       .output_start = 0,
                       .length = 8820,
                       .word = 0},
                      {.is_word = false,
                       .input_start = 13230,
                       .input_end = 22050,
                       .output_start = 8820,
                       .length = 8820},
                      {.is_word = true,
                       .word_class = 'B',
                       .input_start = 22050,
                       .input_end = 30870,
                       .output_start = 17640,
                       .length = 8820,
                       .word = 1}};
    }

    // The record only borrows the log, texts and warnings for the length of the call. An empty
    // href stands for a recording the page cannot link to.
    std::string page(const std::string& href = "talk.wav") const {
        const run_record record{.analysis = analysis,
                                .request = request,
                                .log = &log,
                                .output_pairs = 26460,
                                .piece_texts = &said,
                                .warnings = &warnings};
        return html_report(record, href);
    }
};

// Gives the text between the figure's opening markup and the next closing span, or an empty string
// when there is no such figure. The text is still escaped, which is why an expected value below
// has &#39; for an apostrophe.
std::string figure_of(const std::string& page, const std::string& name) {
    const std::string open = "<span class=\"name\">" + name + "</span><span class=\"value\">";
    const std::size_t at = page.find(open);
    return at == std::string::npos
               ? ""
               : page.substr(at + open.size(), page.find("</span>", at + open.size()) - at - open.size());
}

TEST(HtmlReport, TheSummarySaysWhatDecidedTheWords) {
    const struct {
        bool automatic;
        bool recognised;
        const char* words_by;
    } cases[] = {
        {false, false, "threshold 1500"},
        {true, false, "-t auto (speech band: noise floor 0, speech 0)"},
        {false, true, "the recogniser"},
        {true, true,
         "the recogniser, within -t auto&#39;s speech activity (speech band: noise floor 0, speech 0)"},
    };
    for (const auto& c : cases) {
        report_fixture f;
        f.analysis.found.threshold.automatic = c.automatic;
        f.analysis.found.recognised = c.recognised;
        const std::string page = f.page();
        EXPECT_EQ(figure_of(page, "words by"), c.words_by);
        // The fixture's bound is 1500 in these cases too, so the page has to go by the two flags
        // and not by whether a bound is set.
        if (c.recognised || c.automatic) {
            EXPECT_EQ(page.find("threshold 1500"), std::string::npos) << "no threshold decided these words";
        }
    }
}

TEST(HtmlReport, TheWarningsComeFirstAndTheWordsSaidAreTheSentences) {
    report_fixture f;
    // The angle brackets show that a warning is escaped before it goes into the list.
    f.warnings = {"talk.wav: only 1 pause found <here>", "another"};
    const std::string page = f.page();
    const std::size_t warnings = page.find("<section id=\"warnings\">");
    ASSERT_NE(warnings, std::string::npos);
    EXPECT_LT(warnings, page.find("<section id=\"summary\""));
    EXPECT_NE(page.find("<h2>2 warnings</h2>\n<ul>\n<li>talk.wav: only 1 pause found "
                        "&lt;here&gt;</li>\n<li>another</li>"),
              std::string::npos);
    // The sentence of the words said, each in its class's colour, the second as its text and not as markup.
    EXPECT_NE(page.find(">hello</b> <b style=\"color:"), std::string::npos);
    EXPECT_NE(page.find(">&lt;/script&gt;&lt;b&gt;</b>"), std::string::npos);
    // The page made earlier is not affected; the check below makes another from the emptied list.
    f.warnings.clear();
    EXPECT_EQ(f.page().find("id=\"warnings\""), std::string::npos) << "no warning, no section";
}

TEST(HtmlReport, TheLanesCarryTheirWordsPausesAndPiecesAndPlayFromTheFilesBesideThePage) {
    report_fixture f;
    const std::string page = f.page();
    const auto lanes = report_lanes(page);
    // Lane 0 is the input with its words and pauses, lane 1 the output with its pieces.
    ASSERT_EQ(lanes.size(), 2U);
    const auto& words = lanes[0]["words"];
    ASSERT_EQ(words.size(), 2U);
    EXPECT_EQ(words[0]["start"], 0.1);
    EXPECT_EQ(words[0]["end"], 0.3);
    EXPECT_EQ(words[1]["class"], "B");
    EXPECT_EQ(words[1]["text"], "</script><b>") << "read back whole, though it closes a script";
    EXPECT_EQ(lanes[0]["pauses"].size(), 1U);
    EXPECT_FALSE(lanes[0]["levels"].empty());
    const auto& pieces = lanes[1]["pieces"];
    ASSERT_EQ(pieces.size(), 3U);
    // The third piece plays at 17640 / 44100 = 0.4 s of the output but comes from 22050 / 44100 =
    // 0.5 s of the recording, so the two times cannot be swapped unnoticed.
    EXPECT_EQ(pieces[2]["start"], 0.4);
    EXPECT_EQ(pieces[2]["source"]["href"], "talk.wav");
    EXPECT_EQ(pieces[2]["source"]["start"], 0.5);
    EXPECT_NE(page.find("<div class=\"lane output\" data-src=\"talk_out.wav\">"), std::string::npos);
    // The pause piece is given no word_class; whatever it then holds, no null character may reach
    // the page.
    EXPECT_EQ(std::count(page.begin(), page.end(), '\0'), 0);

    // An output to standard output, or a recording from standard input, has no file to play.
    f.request.output_name = "-";
    // With the output named "-" and no href, neither lane has a file, so the page must hold no
    // audio element at all.
    const std::string piped = f.page("");
    EXPECT_NE(piped.find("<div class=\"lane output\" data-src=\"\">"), std::string::npos);
    EXPECT_NE(piped.find("made from standard input: playback needs the recording"), std::string::npos);
    EXPECT_EQ(piped.find("<audio"), std::string::npos);
}

} // namespace

namespace {

TEST(HtmlReport, TheClassLettersOverNarrowBandsStandApartAndInsideTheHistogram) {
    // Words from 100 to 190 Hz and one far above, which the bands clip: A to E squeezed at the left.
    report_fixture f;
    f.analysis.words.clear();
    for (int k = 0; k < 20; ++k) {
        // Twenty words at 100, 105 and so on up to 195 Hz, each 900 pairs long and 1000 pairs
        // after the one before.
        f.analysis.words.emplace_back(k * 1000, k * 1000 + 900, 100.0F + 5 * k);
    }
    f.analysis.words.emplace_back(21000, 21900, 5000.0F);
    // The texts belonged to the two words just removed and would no longer match the list by
    // position.
    f.analysis.word_texts.clear();
    // The fixture's bands were found for two classes, so they are found again from the new words
    // before the page is made.
    f.analysis.found.bands = find_bands(f.analysis.words);
    assign_classes(f.analysis.words);
    const std::string page = f.page();
    // Accepts letters up to L, so a band beyond F would appear in the comparison below instead of
    // being passed over.
    const std::regex letter("<text class=\"band\" x=\"([0-9.]+)\"[^>]*>([A-L])</text>");
    std::vector<double> xs;
    std::string letters;
    for (auto m = std::sregex_iterator(page.begin(), page.end(), letter); m != std::sregex_iterator(); ++m) {
        xs.push_back(std::stod((*m)[1]));
        letters += (*m)[2];
    }
    EXPECT_EQ(letters, "ABCDEF");
    for (std::size_t k = 0; k < xs.size(); ++k) {
        EXPECT_GE(xs[k], 36) << letters[k];
        EXPECT_LE(xs[k], 550) << letters[k];
        if (k > 0) {
            // The difference is signed, so this also requires the letters to run from left to
            // right.
            EXPECT_GE(xs[k] - xs[k - 1], 12.9) << letters[k - 1] << " and " << letters[k] << " touch";
        }
    }
}

} // namespace
