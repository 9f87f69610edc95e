/*
 * Checks that problem_of gives the exact refusal for settings that are out of range or at odds
 * with each other, and an empty string for settings that can be used. Each case starts from
 * default settings, changes a few fields through its own function and compares the whole message,
 * so a reworded message fails here too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analysis/analysis_settings.h"

using namespace yammo;

namespace {

TEST(AnalysisSettings, ValuesOutOfRangeAndAWordSplitBelowTheShortestAreRefused) {
    const struct {
        const char* what;
        std::function<void(analysis_settings&)> ask;
        std::string problem; // empty: none
    } cases[] = {
        {"the defaults", [](analysis_settings&) {}, ""},
        {"the widest ranges",
         [](analysis_settings& s) {
             // Each value sits on its limit, so this fails if a range check starts to refuse the
             // limit itself.
             s.threshold.bound = highest_threshold;
             s.min_word_ms = shortest_min_word_ms;
             s.max_word_ms = longest_max_word_ms;
         },
         ""},
        {"no threshold at all", [](analysis_settings& s) { s.threshold.bound = 0; },
         "a threshold is auto or a whole number from 1 to 32767, not 0"},
        {"an adaptive threshold, whose fixed bound is not read",
         [](analysis_settings& s) {
             // The bound of 0 is the one refused in the case before; here it passes because the
             // threshold is automatic.
             s.threshold = {true, 0};
         },
         ""},
        {"a word too short to keep", [](analysis_settings& s) { s.min_word_ms = 9; },
         "--min-word: a shortest word is a whole number of milliseconds from 10 to 5000, not 9"},
        {"a split too short", [](analysis_settings& s) { s.max_word_ms = 99; },
         "--max-word: a longest word is a whole number of milliseconds from 100 to 60000 (or 0, never), not "
         "99"},
        {"never split, whatever the shortest",
         [](analysis_settings& s) {
             // A longest word of 0 means never split, so neither the lower limit of 100 ms nor the
             // comparison with the shortest word applies to it.
             s.max_word_ms = 0;
             s.min_word_ms = longest_min_word_ms;
         },
         ""},
        {"a negative pad", [](analysis_settings& s) { s.edges.pad_pairs = -1; },
         "--pad: a pad cannot be negative: -1 pairs"},
        {"split below --min-word, which counts over the threshold's own",
         [](analysis_settings& s) {
             // Both 200 and 100 lie within their own ranges, so only the comparison between the
             // two can refuse them.
             s.threshold.automatic = true;
             s.min_word_ms = 200;
             s.max_word_ms = 100;
         },
         "--max-word 100 is shorter than the shortest word, 200 ms (--min-word): no word can be split below "
         "it; give a --max-word of at least 200 or a lower --min-word"},
        {"a least confidence without the recogniser", [](analysis_settings& s) { s.min_confidence = 0.5; },
         "--min-confidence keeps the words the recogniser is sure of: it needs --recognise"},
        {"a least confidence above 1",
         [](analysis_settings& s) {
             // The recogniser is on, so that the value 1.5 is the only thing left to refuse.
             s.recognise = true;
             s.min_confidence = 1.5;
         },
         "--min-confidence: a confidence is a number from 0 to 1, not 1.5"},
        {"the surest and the least sure",
         [](analysis_settings& s) {
             s.recognise = true;
             s.min_confidence = 1;
         },
         ""},
        {"split at the shortest word itself",
         [](analysis_settings& s) {
             // Equal lengths pass: only a longest word below the shortest is refused.
             s.min_word_ms = 250;
             s.max_word_ms = 250;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        analysis_settings s;
        c.ask(s);
        EXPECT_EQ(problem_of(s), c.problem);
    }
}

} // namespace
