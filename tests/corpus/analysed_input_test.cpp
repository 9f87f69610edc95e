/*
 * Checks that a recording's analysis survives the trip into a recording_analysis through
 * analysis_of and back through input_of. The input keeps edges, voicing and texts in lists that
 * run beside its words, while the value attaches them to the word they belong to. One input has
 * these parts and room tone filled in and the other has none, so that absence has to survive the
 * trip too.
 */
#include <gtest/gtest.h>

#include "corpus/analysed_input.h"

using namespace yammo;

namespace {

TEST(AnalysedInput, GoesIntoTheAnalysisValueAndBackWhole) {
    analysed_input in;
    in.name = "talk.wav";
    in.file_sample_rate = 22050;
    in.file_channels = 1;
    in.pairs = 90000;
    in.words = {{100, 900, 120.0F, 'B'}, {2000, 3000, 240.0F, 'D'}};
    in.pauses = {{901, 1999, 0}, {3001, 8000, 0}};
    in.edges = {{50, 950}, {1990, 3100}};
    // A false entry has to come back as false: a word measured as unvoiced is not the same as a
    // word without a measurement.
    in.voiced = {false, true};
    in.word_texts = {"one", "two"};
    in.tone = {40000, room_tone_pairs};
    in.found.loudest = 9000;
    in.warnings = "yammo: warning: talk.wav: quiet\n";

    const recording_analysis value = analysis_of(in);
    ASSERT_EQ(value.words.size(), 2U);
    EXPECT_EQ(value.words[1].cut, (analysed_stretch{1990, 3100}));
    EXPECT_EQ(value.words[0].word_class, 'B');
    // The input gives the tone as start and length, the value as first and last pair. The last is
    // therefore start + length - 1: two pairs from 40000 would end at 40001.
    EXPECT_EQ(value.tone, (analysed_stretch{40000, 40000 + room_tone_pairs - 1}));

    const analysed_input back = input_of(recording_analysis(value), "talk.wav");
    EXPECT_EQ(back.name, in.name);
    EXPECT_EQ(back.file_sample_rate, in.file_sample_rate);
    EXPECT_EQ(back.file_channels, in.file_channels);
    EXPECT_EQ(back.pairs, in.pairs);
    // An assertion, because the loop below indexes both lists by the same k.
    ASSERT_EQ(back.words.size(), in.words.size());
    for (std::size_t k = 0; k < in.words.size(); ++k) {
        EXPECT_EQ(back.words[k].get_start(), in.words[k].get_start());
        EXPECT_EQ(back.words[k].get_end(), in.words[k].get_end());
        EXPECT_EQ(back.words[k].get_length(), in.words[k].get_length());
        EXPECT_EQ(back.words[k].get_freq(), in.words[k].get_freq());
        EXPECT_EQ(back.words[k].get_word_class(), in.words[k].get_word_class());
        EXPECT_EQ(back.edges[k].start, in.edges[k].start);
        EXPECT_EQ(back.edges[k].end, in.edges[k].end);
    }
    ASSERT_EQ(back.pauses.size(), in.pauses.size());
    EXPECT_EQ(back.pauses[1].get_start(), in.pauses[1].get_start());
    EXPECT_EQ(back.pauses[1].get_length(), in.pauses[1].get_length());
    EXPECT_EQ(back.voiced, in.voiced);
    EXPECT_EQ(back.word_texts, in.word_texts);
    EXPECT_EQ(back.tone.start, in.tone.start);
    EXPECT_EQ(back.tone.length, in.tone.length);
    EXPECT_EQ(back.found.loudest, in.found.loudest);
    EXPECT_EQ(back.warnings, in.warnings);

    // Without the parts a run did not ask for, the value has none of them either.
    analysed_input plain;
    plain.pairs = 5000;
    plain.words = {{10, 20, 100.0F}};
    const recording_analysis bare = analysis_of(plain);
    EXPECT_FALSE(bare.words[0].cut || bare.words[0].voiced || bare.words[0].text || bare.tone);
    const analysed_input plain_back = input_of(recording_analysis(bare), "");
    EXPECT_TRUE(plain_back.edges.empty() && plain_back.voiced.empty() && plain_back.word_texts.empty());
    EXPECT_EQ(plain_back.tone.length, 0);
}

} // namespace
