/*
 * Checks which generation settings are accepted and the exact message given for each that is
 * refused. Every case starts from fresh defaults and changes only what it names, so a message can
 * come from that change alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "synthesis/generation_settings.h"

using namespace yammo;

namespace {

TEST(GenerationSettings, ClassesAndOrdersOutsideWhatTheGrammarTakesAreRefused) {
    const struct {
        const char* what;
        std::function<void(generation_settings&)> ask;
        std::string problem; // empty: none
    } cases[] = {
        {"the defaults", [](generation_settings&) {}, ""},
        {"the most classes and the longest memory",
         [](generation_settings& s) {
             s.classes.count = max_class_count;
             s.chain.order = highest_order;
         },
         ""},
        {"one class", [](generation_settings& s) { s.classes.count = 1; },
         "--classes is a whole number from 2 to 12, not 1"},
        {"a memory too long", [](generation_settings& s) { s.chain.order = highest_order + 1; },
         "--order is a whole number from 1 to 4, not 5"},
        {"the words' chain, whose own range counts, not the classes'",
         [](generation_settings& s) {
             // An order of 0 would be refused for the classes' chain; the message about 4 shows
             // that only word_order was looked at.
             s.chain.order = 0;
             s.word_order = 4;
         },
         "--order is a whole number from 1 to 3 with --grammar words, not 4"},
        {"a negative length", [](generation_settings& s) { s.target_pairs = -1; },
         "a length cannot be negative: -1 pairs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        generation_settings s;
        c.ask(s);
        EXPECT_EQ(problem_of(s), c.problem);
    }
}

} // namespace
