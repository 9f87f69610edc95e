#include "analysis/recogniser_segmenter.h"

#include <ostream>

#include "analysis/adaptive_segmentation.h"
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
        // The speech activity says where to listen, and its pauses are silences the decoder may not
        // part words at.
        measure_activity(input, found.activity);
        std::vector<werd> speech;
        std::vector<werd> silences;
        std::ostream unsaid(nullptr);
        locate_words_by_activity(found.activity, input.getLength(), {}, speech, silences, unsaid);
        out << "recognising words..." << std::flush;
        counter.restart();
        counter.log_as("recognising words");
        std::vector<heard_word> heard = recognise(input, speech, find_speech_model(settings.model_dir),
                                                  settings.jobs, counter.as_function());
        move_to_quiet_bounds(input, heard);
        counter.erase();
        out << "done.\n";
        words_from_heard(input, heard, found.words, found.texts, found.confidences, found.pauses);
        const std::size_t added = join_silences(input, found.words, silences, found.pauses);
        // The pauses -p uses, and where they came from: in some speech the recogniser's gaps alone are few.
        out << "heard " << found.words.size() << (found.words.size() == 1 ? " word" : " words") << " and "
            << found.pauses.size() << (found.pauses.size() == 1 ? " pause" : " pauses") << ", " << added
            << " of them silences found by the speech activity alone\n";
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
