#include "analysis/threshold_segmenter.h"

#include "analysis/adaptive_segmentation.h"
#include "analysis/segmentation.h"
#include "audio/sample_rate.h"

namespace yammo {

namespace {

class threshold_segmenter final : public segmenter {
  public:
    explicit threshold_segmenter(const segmenter_settings& settings) : settings(settings) {}

    std::string_view name() const override { return "threshold"; }

    segmentation segment(const sample& input, std::ostream& out, step_counter& counter) override {
        segmentation found;
        const int longest_ms = settings.max_word_ms.value_or(0);
        // Splitting long words needs every frame; the test of speech only a few.
        if (longest_ms > 0 || settings.every_frame) {
            measure_activity(input, found.activity);
        } else {
            sample_activity(input, found.activity);
        }
        const double min_word = settings.min_word_ms ? *settings.min_word_ms / 1000.0 : min_word_seconds;
        // The passes' own window, which they snip chunk after chunk into; generation's is another.
        sample window;
        int position = 0;
        locate_words_and_pauses(input, window, position, found.words, found.pauses, out, &counter,
                                crossing_rule(), min_word);
        if (longest_ms > 0) {
            const int shortest = static_cast<int>(min_word * SAMPLE_RATE); // no part shorter than a word
            split_long_words(found.activity, {shortest, pairs_of_ms(longest_ms)}, found.words);
        }
        return found;
    }

    silence_rule crossing_rule() const override { return {settings.amplitude_bound}; }

  private:
    segmenter_settings settings;
};

} // namespace

std::unique_ptr<segmenter> open_threshold_segmenter(const segmenter_settings& settings) {
    return std::make_unique<threshold_segmenter>(settings);
}

} // namespace yammo
