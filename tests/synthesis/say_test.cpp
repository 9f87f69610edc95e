/*
 * Checks how a typed text is said with words cut from a recording, down to the pair counts of the
 * pieces. A small recording is laid out by hand, so that a piece's time and length can be worked
 * out from its word's index. The text goes through sentences_of_text, then takes_to_say, and
 * plan_said gets the results of both; it fills the output plan and the log and writes the
 * transcript. The tests compare what these calls leave behind, and no audio is read.
 */
#include "synthesis/say.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "audio/sample_rate.h"

using namespace yammo;

namespace {

// Six recorded words, 0.3 s each with 0.2 s between, and three pauses of 0.1, 0.3 and 0.7 s.
struct say_fixture {
    std::vector<werd> words;
    // One entry a word, all from recording 0. The parentheses matter: braces would make a list of
    // the two values 6 and 0.
    std::vector<int> word_source = std::vector<int>(6, 0);
    // "the" and "sat" are recorded twice, the second time with a capital or a full stop, so a
    // typed word has to find its takes whatever their case and punctuation.
    std::vector<std::string> texts = {"the", "cat", "sat", "The", "dog", "sat."};
    // All alike, so that confidence cannot decide between two takes of a word.
    std::vector<double> confidences = {0.9, 0.9, 0.9, 0.9, 0.9, 0.9};
    std::vector<word_edge> edges;
    std::vector<werd> pauses = {{400000, 404410, 0}, {410000, 423230, 0}, {430000, 460870, 0}};
    std::vector<int> pause_source = {0, 0, 0};

    say_fixture() {
        for (int k = 0; k < 6; ++k) {
            // Starts lie 22050 pairs, half a second, apart: word 4, "dog", starts at 4410 + 88200
            // = 92610, which the transcript prints as 2.10.
            words.emplace_back(4410 + k * 22050, 4410 + k * 22050 + 13230, 500.0F, class_letter(k % 3));
        }
    }
    say_pool pool() const { return {words, word_source, texts, confidences, edges, pauses, pause_source}; }
};

struct said_run {
    said_text said;
    output_plan output;
    generation_log log;
    std::string transcript;
    std::vector<std::string> warnings;
};

said_run say(const say_fixture& f, const std::string& text) {
    said_run r;
    const std::vector<said_sentence> sentences = sentences_of_text(text);
    const said_takes takes = takes_to_say(f.pool(), sentences);
    std::ostringstream out;
    r.said = plan_said(
        f.pool(), sentences, takes, class_follows{}, r.output, r.log, {},
        [&r](const std::string& w) { r.warnings.push_back(w); }, out);
    r.transcript = out.str();
    return r;
}

TEST(Say, ARunOfTheRecordingIsSplicedWholeWithTheGapsBetweenItsWords) {
    const say_fixture f;
    const said_run r = say(f, "The cat sat");
    EXPECT_EQ(r.transcript, "starting to say 1 sentence...\nsaid: the(0.10) cat(0.60) sat(1.10)\n");
    ASSERT_EQ(r.output.splices.size(), 3U);
    // Each piece goes on where the one before ended, so the three are the recording's own stretch.
    EXPECT_EQ(r.output.splices[0].from, f.words[0].get_start());
    EXPECT_EQ(r.output.splices[1].from, f.words[0].get_end() + 1);
    EXPECT_EQ(r.output.splices[2].from, f.words[1].get_end() + 1);
    // From 4410 to 61740 with both ends counted: 57331 pairs, the two gaps among them.
    EXPECT_EQ(r.output.length, f.words[2].get_end() - f.words[0].get_start() + 1);
    ASSERT_EQ(r.log.pieces.size(), 3U);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.log.pieces[static_cast<std::size_t>(k)].word, k);
        EXPECT_FALSE(r.output.splices[static_cast<std::size_t>(k)].kept);
    }
    EXPECT_EQ(r.output.ends, std::vector<std::int64_t>{r.output.length});
    ASSERT_EQ(r.said.sentences.size(), 1U);
    EXPECT_EQ(r.said.sentences[0][1].costs.join, 0);
    EXPECT_EQ(r.log.sentences, std::vector<std::string>{"ABC"});
}

TEST(Say, ACommaAndAFullStopTakeTheRecordingsPausesNearestTheirLength) {
    const say_fixture f;
    const said_run r = say(f, "the dog, sat. The cat");
    // The later "the" and "sat", words 3 and 5, are taken here because they lie beside "dog"; the
    // second sentence goes back to word 0, the neighbour of "cat".
    EXPECT_EQ(
        r.transcript,
        "starting to say 2 sentences...\nsaid: the(1.60) dog(2.10) sat(2.60)\nsaid: the(0.10) cat(0.60)\n");
    std::vector<std::pair<bool, std::int64_t>> kinds; // word or not, and length
    for (const output_piece& p : r.log.pieces) {
        kinds.emplace_back(p.is_word, p.length);
    }
    const std::vector<std::pair<bool, std::int64_t>> expected = {
        {true, 13231},                              // each cut as a walk's pieces are, its last pair included
        {true, 13230 + 8820},                       // on from "the", the gap kept
        {false, 13231},                             // the 0.3 s pause for the comma
        {true, 13231},                              // after a pause, from its own start
        {false, 30871},                             // the 0.7 s pause ends the sentence
        {true, 13231},        {true, 13230 + 8820}, // none after the text's last word
    };
    EXPECT_EQ(kinds, expected);
    // The pause's index in the fixture's list: entry 1 is the one of 0.3 s.
    EXPECT_EQ(r.log.pieces[2].entry, 1);
    EXPECT_EQ(r.output.ends.size(), 2U);
}

TEST(Say, AMissingWordIsNamedOnceAndLeftOutAndWithoutPausesSilenceStandsIn) {
    say_fixture f;
    // The two pause lists run in parallel, so they are emptied together.
    f.pauses.clear();
    f.pause_source.clear();
    const std::vector<said_sentence> sentences = sentences_of_text("the cow, and the pig and the cow");
    // In order of first mention; the second "and" and "cow" add nothing.
    EXPECT_EQ(takes_to_say(f.pool(), sentences).missing, (std::vector<std::string>{"cow", "and", "pig"}));
    const said_run r = say(f, "the cow, cat and the pig");
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "the recording never says \"cow\", and it cannot be spelled: left out",
                              "the recording never says \"and\", and it cannot be spelled: left out",
                              "the recording never says \"pig\", and it cannot be spelled: left out"}));
    EXPECT_EQ(r.transcript, "starting to say 1 sentence...\nsaid: the(0.10) cat(0.60) the(0.10)\n");
    // A word left out keeps its place among the six, so an index here is still the word's index in
    // the sentence.
    ASSERT_EQ(r.said.sentences[0].size(), 6U);
    EXPECT_EQ(r.said.sentences[0][1].how, said_piece::kind::left_out);
    // The comma after the left-out "cow" still pauses, in digital silence.
    ASSERT_GE(r.log.pieces.size(), 2U);
    EXPECT_TRUE(r.log.pieces[1].is_silence);
    EXPECT_EQ(r.log.pieces[1].length, pairs_of_ms(comma_pause_ms));
}

TEST(Say, ATakeIsCutWhereTheAnalysisCutsItsWord) {
    say_fixture f;
    for (const werd& w : f.words) {
        // Edges 441 pairs, or 10 ms, outside each word decide the cut in place of the word's own
        // start and end.
        f.edges.push_back({w.get_start() - 441, w.get_end() + 441});
    }
    const said_run r = say(f, "dog");
    ASSERT_EQ(r.output.splices.size(), 1U);
    EXPECT_EQ(r.output.splices[0].from, f.words[4].get_start() - 441);
    EXPECT_EQ(r.output.splices[0].count, 13230 + 882 + 1);
}

} // namespace
