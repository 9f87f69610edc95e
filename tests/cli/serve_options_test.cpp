/*
 * Pins down how a serve command line is split, edited and refused. serve_command_of takes the port
 * out and leaves the other arguments, args_with rewrites such a list with changed settings, and
 * workbench_options turns a list into options or a message. The two parsing calls return a variant
 * whose string alternative is the refusal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/serve_options.h"

using namespace yammo;

namespace {

using arg_list = std::vector<std::string>;

// A changed option loses its old spelling, value included, and comes back at the front as
// --name=value, in the order of the changes: -t1500 with threshold 900 becomes --threshold=900. In
// front it also stays ahead of a "--", after which -t is an operand and is left alone.
TEST(ServeOptions, AChangeReplacesEverySpellingOfItsOption) {
    const struct {
        arg_list args;
        setting_changes changes;
        arg_list expected;
    } cases[] = {
        {{"-t", "1500", "talk.wav"}, {{"threshold", "auto"}}, {"--threshold=auto", "talk.wav"}},
        {{"-t1500", "--pad=20", "talk.wav"},
         {{"threshold", "900"}},
         {"--threshold=900", "--pad=20", "talk.wav"}},
        {{"--threshold", "auto", "--pad", "20", "talk.wav"},
         {{"pad", "40"}, {"seed", "7"}},
         {"--pad=40", "--seed=7", "--threshold", "auto", "talk.wav"}},
        {{"--min-word", "80", "talk.wav"}, {{"min-word", ""}}, {"talk.wav"}}, // empty: back to the default
        {{"--classes", "4", "--", "-t"},
         {{"threshold", "auto"}},
         {"--threshold=auto", "--classes", "4", "--", "-t"}},
        {{"-s", "5", "talk.wav"}, {}, {"-s", "5", "talk.wav"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(args_with(c.args, c.changes), c.expected) << ::testing::PrintToString(c.args);
    }
}

TEST(ServeOptions, ThePortIsTakenOutAndTheRestIsTheBatchsOptions) {
    const char* const good[] = {"serve", "--port", "8123", "-t", "1500", "talk.wav"};
    const auto c = serve_command_of(6, good);
    ASSERT_TRUE(std::holds_alternative<serve_command>(c));
    EXPECT_EQ(std::get<serve_command>(c).port, 8123);
    EXPECT_EQ(std::get<serve_command>(c).args, (arg_list{"-t", "1500", "talk.wav"}));
    // Ports run from 1 to 65535, so 0 and 65536 sit just outside; 80x checks that trailing
    // characters are not dropped.
    for (const char* port : {"--port=0", "--port=65536", "--port=80x", "--port="}) {
        const char* const bad[] = {"serve", port, "talk.wav"};
        EXPECT_TRUE(std::holds_alternative<std::string>(serve_command_of(3, bad))) << port;
    }
}

TEST(ServeOptions, TheWorkbenchRefusesWhatItCannotShowOrSave) {
    const struct {
        arg_list args;
        const char* said;
    } cases[] = {
        {{"a.wav", "b.wav"}, "one recording"},
        {{"-"}, "standard input"},
        {{"--endless", "a.wav"}, "--endless"},
        {{"--split", "cuts", "a.wav"}, "--split"},
        {{"--report", "r.html", "a.wav"}, "--report"},
        {{"-o", "-", "a.wav"}, "standard output"},
        {{"--pad", "999", "a.wav"}, "pad"},
        {{"--threshold=12x", "a.wav"}, "12x"},
    };
    // c.said is only a part of the message, so the wording around it may change.
    for (const auto& c : cases) {
        const auto o = workbench_options(c.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(o)) << ::testing::PrintToString(c.args);
        EXPECT_NE(std::get<std::string>(o).find(c.said), std::string::npos) << std::get<std::string>(o);
    }
}

} // namespace
