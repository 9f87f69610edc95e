/*
 * Checks that making the audio sentence by sentence gives the same pairs and transcript as making
 * it in one go, and that it stops where it is told to. A fixture holds the inputs and a generator
 * with a fixed seed, so two fresh fixtures draw the same numbers and their results can be
 * compared. stream_sentences writes through a sink into a sample, asks one hook before a sentence
 * whether to go on, and calls the other after it.
 */
#include "synthesis/streaming.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/small_samples.h"

using namespace yammo;

namespace {

// A grammar of three classes, words of several lengths and a dozen pauses, drawn from a seeded generator.
struct fixture {
    sample input = numbered(60000);
    sample window;
    grammar g;
    class_lists class_words;
    std::vector<werd> pauses;
    std::vector<char> sentence;
    std::ostringstream out;
    std::mt19937 random{11};
    // The shift keeps a 32-bit draw within 0 to INT_MAX, so it never turns negative as an int. The
    // lambda holds this, so a fixture must stay where it was built.
    draw_fn draw = [this] { return static_cast<int>(random() >> 1); };

    fixture() {
        g.first_class = 'A';
        g.successors[0] = {'B', 'C'};
        g.successors[1] = {'A', 'C', 'X'};
        g.successors[2] = {'B', 'X'};
        int from = 0;
        // The last argument is one less than the pairs taken, so the window gets a single pair.
        numbered(10).snip(window, from, 0);
        for (int k = 0; k < 9; ++k) {
            // Lengths grow by 97 pairs a word, so taking a wrong word would change the length of
            // the result.
            class_words[static_cast<std::size_t>(k % 3)].emplace_back(
                1000 + 3000 * k, 1800 + 3000 * k + 97 * k, 0.0F, static_cast<char>('A' + k % 3));
        }
        for (int k = 0; k < 12; ++k) {
            pauses.emplace_back(2000 + 3000 * k, 2100 + 3000 * k + 13 * k, 0.0F, ' ');
        }
    }
};

TEST(Streaming, SentenceBySentenceGivesThePairsAndTranscriptOfTheWholePlan) {
    const struct {
        bool pauses;
        int fade;
        bool exact;
    } cases[] = {{false, 0, false}, {true, 0, false}, {true, 40, false}, {true, 40, true}, {false, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pauses) + " " + std::to_string(c.fade) + " " + std::to_string(c.exact));
        const generation_plan plan{20000, c.pauses, c.fade, c.exact};
        // Each run needs a fixture of its own, since drawing moves the generator on and the
        // transcript piles up in out.
        fixture whole;
        sample expected;
        generate_sentences(whole.input, whole.window, expected, whole.g, whole.class_words, whole.pauses,
                           plan, whole.sentence, whole.draw, whole.out);
        fixture streamed;
        sample got;
        sample_sink sink(got);
        int sentences = 0;
        const stream_end end = stream_sentences(
            streamed.input, streamed.window, streamed.g, streamed.class_words, streamed.pauses, plan,
            streamed.sentence, streamed.draw, streamed.out, sink, {{}, [&] { ++sentences; }});
        EXPECT_EQ(end, stream_end::target);
        EXPECT_EQ(streamed.out.str(), whole.out.str());
        // With a single sentence the two ways would hardly differ, so the target must take
        // several.
        EXPECT_GT(sentences, 3);
        // The lengths must agree first, as the comparison below reads that many pairs, two values
        // each, from both samples.
        ASSERT_EQ(got.getLength(), expected.getLength());
        EXPECT_TRUE(
            std::equal(got.pair_values(), got.pair_values() + 2 * got.getLength(), expected.pair_values()));
    }
}

TEST(Streaming, EndsBeforeTheSentenceThatGoOnRefusesOrThatPassesTheLargest) {
    fixture f;
    sample got;
    sample_sink sink(got);
    int asked = 0;
    std::vector<int> ends;
    // Says yes three times and refuses the fourth. The second hook notes the sample's length after
    // each sentence, for use as a bound below.
    const stream_hooks hooks{[&] { return ++asked <= 3; }, [&] { ends.push_back(got.getLength()); }};
    EXPECT_EQ(stream_sentences(f.input, f.window, f.g, f.class_words, f.pauses, {INT64_MAX, true}, f.sentence,
                               f.draw, f.out, sink, hooks),
              stream_end::stopped);
    EXPECT_EQ(ends.size(), 3U);
    EXPECT_EQ(f.out.str().find("Sentence #4"), std::string::npos);

    // A largest just past the second sentence's end: two sentences, and nothing of the third.
    fixture g;
    sample bounded;
    sample_sink bounded_sink(bounded);
    EXPECT_EQ(stream_sentences(g.input, g.window, g.g, g.class_words, g.pauses, {INT64_MAX, true}, g.sentence,
                               g.draw, g.out, bounded_sink, {}, ends[1] + 1),
              stream_end::largest);
    EXPECT_EQ(bounded.getLength(), ends[1]);
}

} // namespace
