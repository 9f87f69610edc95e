/*
 * Checks how a word is spelled from phones cut out of a recording. A word is looked up in a
 * pronunciation dictionary, a take from the recording is chosen for each of its phones, and takes
 * that lie end to end are joined into stretches. The choice is tested on synthetic tones, so
 * level, pitch, length and position are known exactly. Tests that need the installed model's
 * dictionary skip where its directory is absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/recogniser.h"
#include "error.h"
#include "support/scratch_dir.h"
#include "synthesis/phone_spelling.h"

using namespace yammo;

namespace {

// Looks for the directory only; tests that use the default dictionary ask this first.
bool spelling_dictionary_installed() {
    return std::filesystem::is_directory(default_model_dir);
}

using spelling_phones = std::vector<std::string>;

TEST(PhoneSpelling, LooksWordsUpInTheModelsDictionaryWhateverTheirCase) {
    if (!spelling_dictionary_installed()) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    const struct {
        const char* word;
        std::optional<spelling_phones> phones;
    } cases[] = {
        {"cat", spelling_phones{"K", "AE", "T"}},
        {"CAT", spelling_phones{"K", "AE", "T"}},
        {" Zebra ", spelling_phones{"Z", "IY", "B", "R", "AH"}},
        {"don't", spelling_phones{"D", "OW", "N", "T"}},
        {"xqzzyv", std::nullopt},
        {"", std::nullopt},
        {"cat(2)", std::nullopt}, // a pronunciation's number is not part of a word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // No entry is an empty optional, not an empty list of phones, and spaces around a word do
        // not count.
        EXPECT_EQ(phones_of(c.word), c.phones);
    }
}

TEST(PhoneSpelling, TakesAWordsFirstPronunciationAndNamesADictionaryItCannotRead) {
    const scratch_dir dir;
    const std::string path = dir.file("small.dict");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // first lookup. The entries cover a second pronunciation, a word without phones, and a tab in
    // place of a space.
    std::ofstream(path) << "tomato T AH M EY T OW\ntomato(2) T AH M AA T OW\nbare\nzoo\tZ UW\n";
    EXPECT_EQ(phones_of("Tomato", path), (spelling_phones{"T", "AH", "M", "EY", "T", "OW"}));
    EXPECT_EQ(phones_of("zoo", path), (spelling_phones{"Z", "UW"}));
    EXPECT_EQ(phones_of("bare", path), std::nullopt); // a line with no phones is no entry
    // An unreadable dictionary throws, unlike an unknown word, which gives an empty optional. The
    // error must carry the path so that the user can be told which file failed.
    try {
        (void)phones_of("cat", dir.file("none.dict"));
        FAIL() << "a missing dictionary was read";
    } catch (const yammo_error& e) {
        EXPECT_EQ(e.file(), dir.file("none.dict"));
    }
}

// Stretches of 100 ms one after the other, each a sine at its own level (in values) and frequency: a
// recording whose every phone take's level and F0 are known.
constexpr int spelling_stretch = 4410;
struct spelling_tone {
    int level;
    double hz;
};
sample spelling_tones(const std::vector<spelling_tone>& tones) {
    sample s;
    for (const spelling_tone& t : tones) {
        for (int i = 0; i < spelling_stretch; ++i) {
            // The phase restarts with each stretch, yet the joins stay smooth: 4410 pairs hold
            // exactly 20 cycles at 200 Hz and 40 at 400 Hz. A frequency that is not a multiple of
            // 10 Hz would break off mid-cycle.
            const int v = static_cast<int>(std::lround(t.level * std::sin(2 * M_PI * t.hz * i / 44100.0)));
            s.add_pair(v, v);
        }
    }
    return s;
}

// Places a take exactly on one stretch, so takes on neighbouring stretches touch: stretch 4 covers
// pairs 17640 up to 22050, where stretch 5 starts.
phone_take spelling_take(const std::string& phone, int stretch, double confidence = 0.5) {
    return {phone, std::int64_t{stretch} * spelling_stretch, spelling_stretch, confidence};
}

std::vector<std::int64_t> spelling_starts(const std::vector<phone_take>& takes) {
    std::vector<std::int64_t> starts;
    for (const phone_take& t : takes) {
        // Turns a position back into its stretch number, which keeps the expected results
        // readable.
        starts.push_back(t.first / spelling_stretch);
    }
    return starts;
}

// Each case: the recording's stretches, the phones heard on them, the phones to spell, and which
// stretch each chosen take starts on.
TEST(PhoneSpelling, ChoosesTheTakesThatJoinAsOneVoice) {
    // Each tone differs from `loud` in one respect only. In the level and pitch cases neither AE
    // directly follows the K, so adjacency cannot decide between them. In the first case K, AE and
    // T on stretches 4 to 6 touch, while an S separates the earlier K and AE.
    const spelling_tone loud{8000, 200};
    const spelling_tone quiet{800, 200};
    const spelling_tone high{8000, 400};
    const struct {
        const char* name;
        std::vector<spelling_tone> recording;
        std::vector<phone_take> inventory;
        spelling_phones phones;
        std::vector<std::int64_t> chosen;
    } cases[] = {
        {"the word's phones in a row, and as good takes of each apart",
         {loud, loud, loud, loud, loud, loud, loud, loud},
         {spelling_take("K", 0), spelling_take("S", 1), spelling_take("AE", 2), spelling_take("K", 4),
          spelling_take("AE", 5), spelling_take("T", 6), spelling_take("T", 7)},
         {"K", "AE", "T"},
         {4, 5, 6}},
        {"the take at the same level, not the one 20 dB quieter",
         {loud, loud, quiet, loud},
         {spelling_take("K", 0), spelling_take("T", 1), spelling_take("AE", 2), spelling_take("AE", 3)},
         {"K", "AE"},
         {0, 3}},
        {"the take at the same pitch, not the one an octave up",
         {loud, loud, high, loud},
         {spelling_take("K", 0), spelling_take("T", 1), spelling_take("AE", 2), spelling_take("AE", 3)},
         {"K", "AE"},
         {0, 3}},
        {"the take the decoder was surer of",
         {loud, loud, loud, loud},
         {spelling_take("K", 0), spelling_take("T", 1), spelling_take("AE", 2, 0.1),
          spelling_take("AE", 3, 0.9)},
         {"K", "AE"},
         {0, 3}},
        {"a take said alone, as the word's one phone is, not one said between others",
         {loud, loud, loud, loud, loud, loud},
         {spelling_take("S", 0), spelling_take("AE", 1), spelling_take("S", 2), spelling_take("AE", 4)},
         {"AE"},
         {4}},
        {"a phone twice in a word, from the same take",
         {loud, loud, loud},
         {spelling_take("T", 0), spelling_take("AH", 1)},
         {"T", "AH", "T"},
         {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto takes = choose_phone_takes(c.phones, c.inventory, spelling_tones(c.recording));
        ASSERT_TRUE(takes.has_value());
        EXPECT_EQ(spelling_starts(*takes), c.chosen);
        // The starts alone would not show a take labelled with the wrong phone; there must be one
        // take per phone, in the word's order.
        for (std::size_t k = 0; k < takes->size(); ++k) {
            EXPECT_EQ((*takes)[k].phone, c.phones[k]);
        }
    }
}

TEST(PhoneSpelling, PrefersATakeOfItsPhonesUsualLength) {
    const sample recording =
        spelling_tones({{8000, 200}, {8000, 200}, {8000, 200}, {8000, 200}, {8000, 200}});
    // AH lasts a stretch as a rule; one take of it lasts a tenth of one.
    const std::vector<phone_take> inventory{{"AH", 0, spelling_stretch / 10, 0.5},
                                            spelling_take("AH", 1),
                                            spelling_take("AH", 2),
                                            spelling_take("AH", 3)};
    // The short take has 441 pairs against 4410 for the other three, with equal confidence. It
    // also stands first in the inventory, so simply taking the first match would fail.
    const auto takes = choose_phone_takes({"AH"}, inventory, recording);
    ASSERT_TRUE(takes.has_value());
    EXPECT_EQ(takes->front().count, spelling_stretch);
}

TEST(PhoneSpelling, SpellsNothingWhenTheRecordingLacksAPhoneOrTheDictionaryTheWord) {
    const sample recording = spelling_tones({{8000, 200}, {8000, 200}});
    const std::vector<phone_take> inventory{spelling_take("K", 0), spelling_take("AE", 1)};
    // One phone without a take, here T, refuses the whole word; no partial spelling comes back. An
    // empty list of phones is refused too.
    EXPECT_EQ(choose_phone_takes({"K", "AE", "T"}, inventory, recording), std::nullopt);
    EXPECT_EQ(choose_phone_takes({}, inventory, recording), std::nullopt);
    // The skip stands after the checks that need no dictionary, so those run on every machine.
    if (!spelling_dictionary_installed()) {
        GTEST_SKIP() << "pocketsphinx-en-us is needed";
    }
    EXPECT_EQ(spell_from_phones("xqzzyv", inventory, recording), std::nullopt);
    const std::vector<phone_take> with_t{spelling_take("K", 0), spelling_take("AE", 1),
                                         spelling_take("T", 2)};
    // Goes the whole way from dictionary to takes: "Cat" gives K, AE and T, and each has one take
    // to choose.
    const auto cat =
        spell_from_phones("Cat", with_t, spelling_tones({{8000, 200}, {8000, 200}, {8000, 200}}));
    ASSERT_TRUE(cat.has_value());
    EXPECT_EQ(cat->size(), 3U);
}

TEST(PhoneSpelling, SplicesTakesThatWereNeighboursAsOneStretch) {
    const std::vector<phone_take> takes{
        {"K", 100, 50, 1}, {"AE", 150, 30, 1}, {"T", 900, 40, 1}, {"AH", 100, 50, 1}, {"T", 150, 10, 1}};
    // Takes merge when one starts where the last ended: K ends at 100 + 50 = 150, where AE starts,
    // giving 80 pairs from 100. T at 900 opens a new stretch, and so does AH, which goes back to
    // 100. Pairs may therefore be used twice, and the stretches keep the order of the takes, not
    // of the recording.
    EXPECT_EQ(spliced_stretches(takes), (std::vector<recorded_stretch>{{100, 80}, {900, 40}, {100, 60}}));
    EXPECT_TRUE(spliced_stretches({}).empty());
}

} // namespace
