/*
 * Checks the step from typed text to the words to look up: numbers are spelled out, words are
 * folded to a common form, and the text is split into sentences whose words carry a pause mark.
 * spelled_number and folded_word are tested alone first, then sentences_of_text on whole texts
 * that need numbers spelled and capitals lowered. Each test walks a table of cases, and said_shape
 * flattens sentences into short strings to keep the last table readable.
 */
#include "synthesis/say_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synthesis/numerals.h"

using namespace yammo;

namespace {

TEST(Numerals, ANumberIsSpelledAsItIsSpoken) {
    // Commas must part full groups of three, so "1,000" is read and "1,00" is not. A number with
    // leading zeros is read digit by digit, and the longest one spelled here has fifteen digits.
    const struct {
        const char* digits;
        const char* spoken; // nullptr: not a number to spell
    } cases[] = {
        {"0", "zero"},
        {"7", "seven"},
        {"12", "twelve"},
        {"19", "nineteen"},
        {"20", "twenty"},
        {"42", "forty two"},
        {"100", "one hundred"},
        {"115", "one hundred fifteen"},
        {"1000", "one thousand"},
        {"1,000", "one thousand"},
        {"2026", "two thousand twenty six"},
        {"1000001", "one million one"},
        {"12,345,678", "twelve million three hundred forty five thousand six hundred seventy eight"},
        {"999999999999999", "nine hundred ninety nine trillion nine hundred ninety nine billion nine hundred "
                            "ninety nine million nine hundred ninety nine thousand nine hundred ninety nine"},
        {"007", "zero zero seven"},
        {"1000000000000000", nullptr}, // past the trillions
        {"", nullptr},
        {"12a", nullptr},
        {"1,00", nullptr},
        {",100", nullptr},
        {"3.5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        const std::optional<std::string> got = spelled_number(c.digits);
        if (c.spoken == nullptr) {
            // The message is built only when the expectation fails, which is when there is a value
            // to print.
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            // Ends the test here if there is no value, before the next line reads it.
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.spoken);
        }
    }
}

TEST(SayText, AWordIsFoldedAsTheRecordingsWordsAre) {
    // Marks around a word go and an apostrophe inside it stays. The "(2)" after "read" goes whole,
    // digit included, while "(aside)" loses just its brackets.
    const struct {
        const char* word;
        const char* folded;
    } cases[] = {{"Hello", "hello"},
                 {"WORLD!", "world"},
                 {"\"quoted\"", "quoted"},
                 {"Don't", "don't"},
                 {"'tis'", "tis"},
                 {"read(2)", "read"},
                 {"...", ""},
                 {"nation's", "nation's"},
                 {"(aside)", "aside"},
                 {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(folded_word(c.word), c.folded) << c.word;
    }
}

// Each sentence as its words and the pause after each: "," a comma's, "." a stop's, "" none.
std::vector<std::string> said_shape(const std::string& text) {
    std::vector<std::string> shape;
    for (const said_sentence& s : sentences_of_text(text)) {
        std::string line;
        for (const said_word& w : s.words) {
            line += (line.empty() ? "" : " ") + w.word +
                    (w.pause == pause_mark::comma  ? ","
                     : w.pause == pause_mark::stop ? "."
                                                   : "");
        }
        shape.push_back(line);
    }
    return shape;
}

TEST(SayText, PunctuationEndsSentencesAndAsksForPausesAndNumbersAreSpelled) {
    // A line's end closes a sentence even without a full stop, and marks with no words between
    // them make no sentence. A dash standing alone asks for a comma's pause, but the hyphen in
    // "well-known" only parts two words.
    const struct {
        const char* text;
        std::vector<std::string> sentences;
    } cases[] = {
        {"Hello, world. It is 12!", {"hello, world.", "it is twelve."}},
        {"no punctuation at all", {"no punctuation at all."}},
        {"one line\nand another\n\n", {"one line.", "and another."}},
        {"Wait - what? Yes; 2,000 times: really...", {"wait, what.", "yes, two thousand times, really."}},
        {"a well-known 21st", {"a well known 21st."}},
        {"the year 1999.", {"the year one thousand nine hundred ninety nine."}},
        {"   \n ... !! \n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(said_shape(c.text), c.sentences) << c.text;
    }
}

} // namespace
