#include "synthesis/generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/small_samples.h"

using namespace yammo;

namespace {

// Hands out the given draws in order and fails the test if more are taken.
struct scripted_draws {
    std::deque<int> left;
    draw_fn fn() {
        return [this] {
            if (left.empty()) {
                ADD_FAILURE() << "more draws taken than scripted";
                return 0;
            }
            const int r = left.front();
            left.pop_front();
            return r;
        };
    }
};

// Records spaced 100 pairs apart with the given lengths, starting at `from`.
std::vector<werd> records(int from, const std::vector<int>& lengths, char word_class = ' ') {
    std::vector<werd> v;
    for (int length : lengths) {
        v.emplace_back(from, from + length, 0.0F, word_class);
        from += length + 100;
    }
    return v;
}

struct setup {
    sample input = numbered(100000);
    sample window;
    sample output;
    grammar g;
    class_lists class_words;
    std::vector<werd> pauses;
    std::vector<char> sentence;
    std::ostringstream out;

    setup() {
        // Start B; A -> B; B -> A or C; C -> end.
        g.first_class = 'B';
        g.last_class = 'C';
        g.successors[0] = {'B'};
        g.successors[1] = {'A', 'C'};
        g.successors[2] = {'X'};
        int window_seed = 0;
        numbered(10).snip(window, window_seed, 0); // as the analysis leaves it: pair 0 kept in front
        class_words[0] = records(1000, {10, 20});
        class_words[1] = records(2000, {30});
        class_words[2] = records(3000, {40, 50, 60});
    }
    void run(const generation_plan& plan, scripted_draws& draws) {
        generate_sentences(input, window, output, g, class_words, pauses, plan, sentence, draws.fn(), out);
    }
    // The pieces of output: each starts with pair 0 and continues with a stretch start..end.
    std::vector<std::pair<int, int>> pieces() const {
        std::vector<std::pair<int, int>> p;
        int i = 0;
        while (i < output.getLength()) {
            EXPECT_EQ(output.getLeft(i), 0) << "each piece starts with the first input pair";
            const int start = output.getLeft(i + 1);
            int k = i + 1;
            while (k + 1 < output.getLength() && output.getLeft(k + 1) == output.getLeft(k) + 1) {
                ++k;
            }
            p.emplace_back(start, output.getLeft(k));
            i = k + 1;
        }
        return p;
    }
};

TEST(Generation, WalksTheGrammarAndSplicesTheDrawnWordsInOrder) {
    setup s;
    // Sentence 1: walk B -(0)-> A -(0)-> B -(1)-> C -(0)-> X, then word draws for B, A, B, C.
    // Sentence 2: walk B -(3)-> C -(7)-> X, then word draws for B, C.
    scripted_draws draws{{0, 0, 1, 0, 5, 1, 0, 4, 3, 7, 0, 2}};
    s.run({150, false}, draws);
    EXPECT_EQ(s.out.str(), "starting new sentence generation...\nSentence #1: BABC.\nSentence #2: BC.\n");
    const std::vector<std::pair<int, int>> expected = {
        {2000, 2030}, {1110, 1130}, {2000, 2030}, {3140, 3190}, {2000, 2030}, {3290, 3350},
    };
    EXPECT_EQ(s.pieces(), expected);
    // Each piece is end - start + 2 pairs.
    EXPECT_EQ(s.output.getLength(), 32 + 22 + 32 + 52 + 32 + 62);
    EXPECT_TRUE(draws.left.empty());
}

// Past the cap, a walk ends at the first class an end may follow, without a draw for it.
TEST(Generation, ACappedSentenceEndsWhereItFirstMayPastTheCap) {
    struct {
        int most_words;
        std::deque<int> script; // the walk's draws, then one for each word
        std::string sentence;
    } const cases[] = {
        {0, {1, 0, 1, 1, 0, 0, 0, 0}, "BCBC"},
        {3, {1, 0, 1, 0, 0, 0, 0}, "BCBC"},
        {2, {1, 0, 0}, "BC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.most_words);
        setup s;
        s.g.successors[2] = {'B', 'X'}; // C: B, or the end
        s.g.most_words = c.most_words;
        scripted_draws draws{c.script};
        s.run({1, false}, draws);
        EXPECT_EQ(s.out.str(), "starting new sentence generation...\nSentence #1: " + c.sentence + ".\n");
        EXPECT_TRUE(draws.left.empty());
    }
}

TEST(Generation, LengthIsTestedBeforeEverySentenceOnly) {
    struct {
        std::int64_t target;
        int sentences;
    } const cases[] = {{0, 0}, {-44100, 0}, {1, 1}, {42, 1}, {43, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        setup s;
        s.g.first_class = 'C'; // every sentence is C alone: two draws, 3000..3040 is 42 pairs
        scripted_draws draws{{0, 0, 0, 0}};
        s.run({c.target, false}, draws);
        EXPECT_EQ(s.output.getLength(), 42 * c.sentences);
        EXPECT_EQ(s.out.str().find("Sentence #" + std::to_string(c.sentences + 1)), std::string::npos);
        EXPECT_TRUE(c.sentences == 0 || s.out.str().find("Sentence #" + std::to_string(c.sentences) +
                                                         ": C.\n") != std::string::npos);
    }
}

// Planning past the largest output stops there, and a target at the end of any sentence that fitted
// gives an output that fits, from the same draws: what the error's suggestion rests on.
TEST(Generation, PlanningStopsOnceTheOutputPassesTheLargestAndASentenceEndThatFittedFits) {
    setup s;
    s.g.first_class = 'B'; // B -> A or C; sentences of 2 or more words, 32, 22 and 42.. pairs long
    const std::deque<int> script = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0,
                                    0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    scripted_draws draws{script};
    output_plan planned;
    plan_sentences(s.input, s.window, planned, s.g, s.class_words, s.pauses, {1'000'000, false}, s.sentence,
                   draws.fn(), s.out, nullptr, 300);
    EXPECT_TRUE(planned.passed_largest);
    ASSERT_GE(planned.ends.size(), 2U);
    EXPECT_GT(planned.length, 300);
    EXPECT_LE(planned.length - 300, planned.ends.back() - planned.ends[planned.ends.size() - 2]);
    const std::int64_t fits = planned.ends[planned.ends.size() - 2];
    ASSERT_LE(fits, 300);

    setup again;
    scripted_draws same{script};
    output_plan shorter;
    plan_sentences(again.input, again.window, shorter, again.g, again.class_words, again.pauses,
                   {fits, false}, again.sentence, same.fn(), again.out, nullptr, 300);
    EXPECT_FALSE(shorter.passed_largest);
    EXPECT_EQ(shorter.length, fits);
}

TEST(Generation, PausesComeFromTheShortThirdBetweenWordsAndFromTwoThirdsOnAtTheEnd) {
    struct {
        int pause_count;
        int short_draw;
        int end_draw;
        int expected_short;
        int expected_end;
    } const cases[] = {
        {11, 2, 2, 2, 9}, // entries 0..2 and 7..9
        {12, 4, 0, 0, 7}, // entries 0..3, so a draw of 4 wraps; the end from 7..10
        {12, 7, 7, 3, 10},
        {100, 32, 32, 32, 98}, // entries 0..32 and 66..98: the longest is never used
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause_count);
        setup s;
        s.g.first_class = 'C';
        std::vector<int> lengths;
        for (int k = 0; k < c.pause_count; ++k) {
            lengths.push_back(k);
        }
        s.pauses = records(10000, lengths);
        scripted_draws draws{{0, 0, c.short_draw, c.end_draw}}; // walk, word, its pause, the sentence's end
        s.run({1, true}, draws);
        const auto p = s.pieces();
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[1].first, s.pauses[static_cast<std::size_t>(c.expected_short)].get_start());
        EXPECT_EQ(p[2].first, s.pauses[static_cast<std::size_t>(c.expected_end)].get_start());
        EXPECT_TRUE(draws.left.empty());
    }
}

TEST(Generation, AFadeRampsEveryPieceFromAndToZeroAndChangesNothingElse) {
    const std::vector<int> script{0, 0, 1, 0, 5, 1, 0, 4, 3, 7, 0, 2}; // as in the first test: BABC, BC
    setup plain;
    scripted_draws plain_draws{{script.begin(), script.end()}};
    plain.run({150, false}, plain_draws);
    // The first piece (0, then 2000..2030) faded over 10 pairs, and the second (0, then 1110..1130) over
    // 11, half its length, as a fade of 1000 is cut to. Both from sox's half-sine fade, a raised cosine:
    // "sox -D -t raw -r 44100 -e signed -b 16 -c 1 piece.raw faded.raw fade h 10s" for the rise, with
    // "reverse fade h 10s reverse" for the fall.
    const std::vector<int> first_over_10 = {0,    49,   191,  413,  692,  1002, 1312, 1593, 1815, 1959, 2009,
                                            2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019, 2020,
                                            1972, 1829, 1606, 1325, 1012, 700,  418,  194,  50,   0};
    const std::vector<int> second_over_11 = {0,    22,   88,  192, 325, 478, 637, 790, 924, 1029, 1096,
                                             1097, 1032, 928, 795, 642, 482, 329, 194, 90,  23,   0};
    for (const int fade : {10, 20, 1000}) { // 20 and 1000 are longer than half of some pieces
        SCOPED_TRACE(fade);
        setup faded;
        scripted_draws draws{{script.begin(), script.end()}};
        faded.run({150, false, fade}, draws);
        EXPECT_EQ(faded.out.str(), plain.out.str());
        ASSERT_EQ(faded.output.getLength(), plain.output.getLength()); // no length or choice changes
        int at = 0;
        const int lengths[] = {32, 22, 32, 52, 32, 62};
        for (std::size_t piece = 0; piece < std::size(lengths); ++piece) {
            const int length = lengths[piece];
            SCOPED_TRACE(testing::Message() << "piece " << piece);
            const int f = std::min(fade, length / 2); // never longer than half the piece
            std::vector<int> values;
            std::vector<double> gains; // each pair's, to within its rounding: tolerance[i]
            std::vector<double> tolerance;
            for (int i = 0; i < length; ++i) {
                const int k = at + i;
                const int was = plain.output.getLeft(k);
                const int now = faded.output.getLeft(k);
                values.push_back(now);
                gains.push_back(was > 0 ? static_cast<double>(now) / was : 0.0);
                tolerance.push_back(was > 0 ? 0.5 / was : 0.0);
                EXPECT_EQ(faded.output.getRight(k), -now) << k; // both channels alike
                const int from_edge = std::min(i, length - 1 - i);
                if (from_edge >= f) {
                    EXPECT_EQ(now, was) << k;
                } else {
                    EXPECT_GE(now, 0) << k;
                    EXPECT_LT(now, std::max(was, 1)) << k; // every pair of the fade is quieter
                }
                if (2 * from_edge == f) {
                    EXPECT_NEAR(now, was / 2.0, 0.5) << k; // a raised cosine is at half way half way
                }
            }
            // The gain rises from the start, and the fall is the rise read backwards.
            for (int i = 1; i + 1 < length; ++i) {
                const auto mirror = static_cast<std::size_t>(length - 1 - i);
                const auto here = static_cast<std::size_t>(i);
                EXPECT_NEAR(gains[here], gains[mirror], tolerance[here] + tolerance[mirror]) << i;
                if (i + 1 <= length / 2 - 1) {
                    EXPECT_LE(gains[here], gains[here + 1] + tolerance[here] + tolerance[here + 1]) << i;
                }
            }
            if (fade == 10 && piece == 0) {
                EXPECT_EQ(values, first_over_10);
            }
            if (fade == 1000 && piece == 1) {
                EXPECT_EQ(values, second_over_11);
            }
            EXPECT_EQ(values.back(), 0);  // each piece ends on silence, and
            EXPECT_EQ(values.front(), 0); // starts from it
            at += length;
        }
    }
}

// Over a pool, every piece names its recording and its place there, led by the window's pair; a word is
// cut at its own recording's edge, though another recording has a word at the same place.
TEST(Generation, APoolsPiecesNameTheirRecordingAndAreCutAtTheirOwnEdges) {
    const std::vector<werd> words{{1000, 1010, 0.0F, 'A'}, {1000, 1020, 0.0F, 'A'}};
    const std::vector<word_edge> edges{{990, 1015}, {995, 1030}};
    const std::vector<werd> pauses{{100, 110, 0.0F}, {200, 230, 0.0F}, {300, 320, 0.0F}};
    pool_sources sources;
    sources.pairs = {5000, 3000};
    sources.first_word = {0, 1};
    sources.word_source[0] = {0, 1};
    sources.pause_source = {1, 0, 1};
    class_lists class_words;
    class_words[0] = words;
    grammar g;
    g.first_class = 'A';
    g.last_class = 'A';
    g.successors[0] = {'X'};
    sample lead;
    lead.add_pair(7, -7);
    sample window;
    int at = 0;
    lead.snip(window, at, 0);
    generation_plan plan{1, true, 0, false, &words, &edges};
    plan.sources = &sources;
    scripted_draws draws{{0, 1, 0, 0}}; // the end, the second word, the short pause, the long one
    output_plan output;
    generation_log log;
    std::vector<char> sentence;
    std::ostringstream out;
    plan_sentences(lead, window, output, g, class_words, pauses, plan, sentence, draws.fn(), out, &log);
    struct expected {
        int source;
        int from;
        std::int64_t count;
    };
    const expected pieces[] = {{1, 995, 36}, {1, 100, 11}, {0, 200, 31}};
    ASSERT_EQ(output.splices.size(), std::size(pieces));
    ASSERT_EQ(log.pieces.size(), std::size(pieces));
    for (std::size_t k = 0; k < std::size(pieces); ++k) {
        SCOPED_TRACE(k);
        const output_plan::splice& splice = output.splices[k];
        EXPECT_TRUE(splice.kept);
        EXPECT_EQ(splice.kept_left, 7);
        EXPECT_EQ(splice.kept_right, -7);
        EXPECT_EQ(splice.source, pieces[k].source);
        EXPECT_EQ(splice.from, pieces[k].from);
        EXPECT_EQ(splice.count, pieces[k].count);
        EXPECT_EQ(log.pieces[k].source, pieces[k].source);
        EXPECT_EQ(log.pieces[k].input_start, pieces[k].from);
    }
    EXPECT_EQ(output.counted, 21 + 1 + 11 + 1 + 31 + 1); // the word counted unwidened
}

TEST(WordLists, EveryWordLandsInTheListOfItsClassInInputOrder) {
    std::vector<werd> words;
    for (char c : std::string("BACAB")) {
        words.emplace_back(static_cast<int>(words.size()) * 100, static_cast<int>(words.size()) * 100 + 50,
                           1.0F, c);
    }
    class_lists lists;
    std::ostringstream out;
    compile_word_lists(words, lists, out);
    EXPECT_EQ(out.str(), "compiling word lists...done.\n");
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(lists[0][0].get_start(), 100);
    EXPECT_EQ(lists[0][1].get_start(), 300);
    EXPECT_EQ(lists[1].size(), 2u);
    EXPECT_EQ(lists[2].size(), 1u);
    EXPECT_EQ(lists[2][0].get_length(), 50);
}

} // namespace
