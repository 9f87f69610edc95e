#include "analysis/recogniser_segmenter.h"

#include <ostream>

#include "analysis/quiet_bounds.h"
#include "analysis/recognised_words.h"
#include "analysis/recogniser.h"
#include "analysis/speech_band.h"
#include "platform/progress.h"

namespace yammo {

namespace {

class recogniser_segmenter final : public segmenter {
  public:
    explicit recogniser_segmenter(const segmenter_settings& settings) : settings(settings) {}

    std::string_view name() const override { return "recogniser"; }

    segmentation segment(const sample& input, std::ostream& out, step_counter& counter) override {
        segmentation found;
        // Only for the test of speech: the words it hears need no activity.
        if (settings.every_frame) {
            measure_activity(input, found.activity);
        } else {
            sample_activity(input, found.activity);
        }
        out << "recognising words..." << std::flush;
        counter.restart();
        std::vector<heard_word> heard =
            recognise(input, find_speech_model(settings.model_dir), settings.jobs, counter.as_function());
        move_to_quiet_bounds(input, heard);
        counter.erase();
        out << "done.\n";
        words_from_heard(input, heard, found.words, found.texts, found.confidences, found.pauses);
        if (settings.min_confidence > 0) {
            const std::size_t heard_words = found.words.size();
            keep_sure_words(settings.min_confidence, found.words, found.texts, found.confidences);
            out << "kept " << found.words.size() << " of " << heard_words
                << " words, those heard with a confidence of at least " << settings.min_confidence << '\n';
        }
        if (settings.automatic) {
            // What -t auto reads off the speech band, for the summary to say what the words were heard in.
            speech_band band;
            listen_to_speech_band(input, band);
            found.measured = estimate_levels(band, input.getLength());
        }
        return found;
    }

    silence_rule crossing_rule() const override { return {}; } // the plain crossings

  private:
    segmenter_settings settings;
};

} // namespace

std::unique_ptr<segmenter> open_recogniser_segmenter(const segmenter_settings& settings) {
    return std::make_unique<recogniser_segmenter>(settings);
}

} // namespace yammo
