/*
 * Checks problem_of, which looks at the output and render settings together and returns the
 * message that refuses them, or an empty string when they fit. Each case starts from an endless
 * output with otherwise default settings, changes it through its own function and compares the
 * whole text, so a reworded message must be changed here too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "request/output_settings.h"

using namespace yammo;

namespace {

TEST(OutputSettings, AnEndlessOutputRefusesWhatNeedsItWholeNamingTheFirstOptionThatDoes) {
    // With normalise off, the refusal must name --true-peak instead of --loudness.
    const auto peaks_only = [] {
        loudness_setting l;
        l.normalise = false;
        return l;
    };
    const struct {
        const char* what;
        // Takes both settings by reference, so a case states only what differs from the common
        // start.
        std::function<void(output_settings&, render_settings&)> ask;
        std::string problem; // empty: none
    } cases[] = {
        {"a plain endless output", [](output_settings&, render_settings&) {}, ""},
        {"paced", [](output_settings& o, render_settings&) { o.realtime = true; }, ""},
        {"labels of the output", [](output_settings& o, render_settings&) { o.output_labels_name = "o.txt"; },
         "--output-labels needs the whole output, and an --endless one has no end"},
        {"labels before a level",
         [](output_settings& o, render_settings& r) {
             // Two settings conflict with an endless output here, and the one message must be
             // about the labels, so they have to be looked at before the level.
             o.labels_name = "a.txt";
             r.level = true;
         },
         "--labels needs the whole output, and an --endless one has no end"},
        {"peaks limited alone", [&](output_settings&, render_settings& r) { r.loudness = peaks_only(); },
         "--true-peak needs the whole output, and an --endless one has no end"},
        {"a loudness with its peaks",
         [](output_settings&, render_settings& r) { r.loudness = loudness_setting{true}; },
         "--loudness needs the whole output, and an --endless one has no end"},
        {"words levelled", [](output_settings&, render_settings& r) { r.level = true; },
         "--level needs the whole output, and an --endless one has no end"},
        {"AIFF", [](output_settings& o, render_settings&) { o.format = output_format::aiff; },
         "--endless writes WAV, FLAC, Ogg, Opus or MP3, which play as they arrive; AIFF does not"},
        {"paced but not endless",
         [](output_settings& o, render_settings& r) {
             // Undoes the endless start. The level is no problem for an output that ends, so only
             // the pacing is refused.
             o.endless = false;
             o.realtime = true;
             r.level = true;
         },
         "--realtime paces an --endless output; add --endless (with -s for a length)"},
        {"a whole output, levelled, with its records",
         [](output_settings& o, render_settings& r) {
             // The same level that is refused for an endless output passes here.
             o.endless = false;
             o.json_name = "a.json";
             r.level = true;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh objects for each case keep one case's changes out of the next. The name stays
        // out.wav even for AIFF, where the format field alone has to bring the refusal.
        output_settings o;
        o.output_name = "out.wav";
        o.endless = true;
        render_settings r;
        c.ask(o, r);
        EXPECT_EQ(problem_of(o, r), c.problem);
    }
}

} // namespace
