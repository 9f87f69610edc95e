/*
 * Words are cut from the speech activity alone, while their crossings are counted afterwards on
 * the speech band. segment() fills the band and the levels that crossing_rule() hands out, so it
 * has to run first.
 */
#include "analysis/adaptive_segmenter.h"

#include "analysis/adaptive_segmentation.h"
#include "analysis/speech_band.h"
#include "audio/sample_rate.h"

namespace yammo {

namespace {

class adaptive_segmenter final : public segmenter {
  public:
    explicit adaptive_segmenter(const segmenter_settings& settings) : settings(settings) {}

    std::string_view name() const override { return "auto"; }

    segmentation segment(const sample& input, std::ostream& out, step_counter&) override {
        segmentation found;
        measure_activity(input, found.activity);
        listen_to_speech_band(input, band);
        measured = estimate_levels(band, input.getLength());
        found.measured = measured;
        // With neither length set the limits are 60 ms and 0, so no word is split however long it
        // is.
        const word_limits limits{pairs_of_ms(settings.min_word_ms.value_or(auto_min_word_ms)),
                                 pairs_of_ms(settings.max_word_ms.value_or(auto_max_word_ms))};
        locate_words_by_activity(found.activity, input.getLength(), limits, found.words, found.pauses, out);
        return found;
    }

    // The rule points at this object's own band, so the segmenter must outlive every use of it.
    silence_rule crossing_rule() const override { return {measured.bound, &band, measured.hysteresis}; }

  private:
    segmenter_settings settings;
    speech_band band; // kept for the crossings
    levels measured;
};

} // namespace

std::unique_ptr<segmenter> open_adaptive_segmenter(const segmenter_settings& settings) {
    return std::make_unique<adaptive_segmenter>(settings);
}

} // namespace yammo
