#include "synthesis/grammar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace yammo;

namespace {

std::vector<werd> words_of(const std::string& classes) {
    std::vector<werd> words;
    for (char c : classes) {
        words.emplace_back(0, 20000, 100.0F, c);
    }
    return words;
}

TEST(Grammar, EachFollowerOnceAlphabeticallyAndTheEndAfterTheLastClass) {
    struct {
        std::string classes;
        std::string printout;
    } const cases[] = {
        {"BABC", "[start]: B\n      A: B\n      B: AC\n      C: [end]\n      D: \n      E: \n      F: \n"},
        {"C", "[start]: C\n      A: \n      B: \n      C: [end]\n      D: \n      E: \n      F: \n"},
        {"AAA", "[start]: A\n      A: A[end]\n      B: \n      C: \n      D: \n      E: \n      F: \n"},
        {"ADAB", "[start]: A\n      A: BD\n      B: [end]\n      C: \n      D: A\n      E: \n      F: \n"},
        {"CAC", "[start]: C\n      A: C\n      B: \n      C: A[end]\n      D: \n      E: \n      F: \n"},
        {"EEEEFEEEF",
         "[start]: E\n      A: \n      B: \n      C: \n      D: \n      E: EF\n      F: E[end]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classes);
        grammar g;
        std::ostringstream out;
        build_grammar(words_of(c.classes), g, out);
        print_grammar(g, out);
        EXPECT_EQ(out.str(), "Calculating grammar...done.\n" + c.printout);
    }
}

} // namespace
