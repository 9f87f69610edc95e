#include "report/analysis_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/run_record.h"
#include "request/run_request.h"

using namespace yammo;

namespace {

// Two recognised words, one heard surely and one barely, as a run's records get them.
analysis_record two_heard_words() {
    analysis_record a;
    a.name = "talk.wav";
    a.pairs = 4 * 44100;
    a.words = {{44100, 66150, 439.6F, 'C'}, {88200, 90405, 150.5F, 'F'}};
    a.word_texts = {"hello", "world"};
    a.word_confidences = {0.9, 0.05};
    a.found.words = 2;
    a.found.recognised = true;
    a.found.bound = 1500;
    a.found.measured = {.noise_floor = 12, .speech = 3400, .bound = 215};
    return a;
}

// No threshold decides a recognised word, so none is written as if it had (not the request's 1500, nor
// the 1 an unmeasured level holds); the recogniser is named, and the levels only where -t auto measured
// them.
TEST(AnalysisJson, ARecognisedRunNamesTheRecogniserAndEachWordsConfidence) {
    const analysis_record a = two_heard_words();
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "-t auto" : "a fixed threshold");
        run_request request;
        request.recognise = true;
        request.threshold.automatic = automatic;
        request.min_confidence = 0.01;
        const nlohmann::json doc = nlohmann::json::parse(analysis_json({.analysis = a, .request = request}));
        EXPECT_EQ(doc["settings"]["threshold"], automatic ? nlohmann::json("auto") : nlohmann::json());
        EXPECT_EQ(doc["settings"]["recognise"], true);
        EXPECT_EQ(doc["settings"]["min_confidence"], 0.01);
        EXPECT_TRUE(doc["summary"]["threshold"].is_null());
        EXPECT_EQ(doc["summary"]["words_by"], "recogniser");
        EXPECT_EQ(doc["summary"].contains("noise_floor"), automatic);
        if (automatic) {
            EXPECT_EQ(doc["summary"]["noise_floor"], 12);
            EXPECT_EQ(doc["summary"]["speech_level"], 3400);
        }
        ASSERT_EQ(doc["words"].size(), 2U);
        EXPECT_EQ(doc["words"][0]["text"], "hello");
        EXPECT_EQ(doc["words"][0]["confidence"], 0.9);
        EXPECT_EQ(doc["words"][1]["confidence"], 0.05);
    }
}

// A run of the silence test writes the record it always did: its bound, and no field of the recogniser's.
TEST(AnalysisJson, ARunOfTheSilenceTestKeepsItsThresholdAndNoRecognisersFields) {
    analysis_record a = two_heard_words();
    a.word_texts.clear();
    a.word_confidences.clear();
    a.found.recognised = false;
    const run_request request;
    const nlohmann::json doc = nlohmann::json::parse(analysis_json({.analysis = a, .request = request}));
    EXPECT_EQ(doc["settings"]["threshold"], 1500);
    EXPECT_EQ(doc["summary"]["threshold"], 1500);
    EXPECT_FALSE(doc["settings"].contains("recognise"));
    EXPECT_FALSE(doc["summary"].contains("words_by"));
    EXPECT_FALSE(doc["words"][0].contains("confidence"));
    EXPECT_FALSE(doc["words"][0].contains("text"));
}

} // namespace
