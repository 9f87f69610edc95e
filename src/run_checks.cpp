#include "run_checks.h"

#include <algorithm>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include "analysis/segmentation_passes.h"
#include "audio/sample_rate.h"
#include "audio/wav_writer.h"
#include "error.h"
#include "run.h"
#include "synthesis/follow.h"

namespace yammo {

namespace {

// More of the words than this in one class leaves the grammar next to nothing to choose from.
constexpr double crowded_share = 0.8;

// The class that holds more than crowded_share of the words, with how many, when one does and another rule
// of bands could part them; else nothing.
std::optional<std::pair<char, std::size_t>> crowded_class(const findings& f) {
    if (f.bands.count < 2 || f.bands.rule == band_rule::quantile || f.words <= std::size_t(f.bands.count)) {
        return std::nullopt; // quantile bands share the words out already; a handful of words cannot be
    }
    const auto most = std::max_element(f.class_sizes.begin(), f.class_sizes.end());
    if (static_cast<double>(*most) <= crowded_share * static_cast<double>(f.words)) {
        return std::nullopt;
    }
    return std::pair(class_letter(static_cast<int>(most - f.class_sizes.begin())), *most);
}

} // namespace

void check_analysis(const findings& f, const std::vector<std::string>& names, const warn_fn& warn) {
    const bool one = names.size() == 1;
    if (f.words > 0) {
        const std::string about = (one ? quoted_name(names.front()) : "the recordings") + ": ";
        const std::string needed = std::to_string(segmentation_passes::enough_pause_count); // the rule's
        const std::string pauses = std::to_string(f.pauses);
        // No threshold to try decides recognised words: a -p that goes unused is said all the same.
        const std::string advice =
            f.recognised ? "the recording has few silences of 0.07 to 2 s between its words" : what_to_try(f);
        if (f.pauses_asked && !f.enough_pauses) {
            warn(about + "pauses not used: only " + pauses + " found, and more than " + needed +
                 " are needed; " + advice);
        } else if (!f.enough_pauses && !f.recognised) {
            // Not asked for, but --split and --json list them, and -p would not use them.
            warn(about + "only " + pauses + (f.pauses == 1 ? " pause" : " pauses") +
                 " found, and -p needs more than " + needed + "; " + what_to_try(f));
        }
    }
    if (f.none_voiced) {
        warn((one ? names.front() : std::string("the recordings")) +
             ": no word has a voiced frame, so every word is A; try --pitch zc");
    } else if (const auto crowded = crowded_class(f)) {
        const auto [letter, size] = *crowded;
        std::ostringstream share;
        share << std::fixed << std::setprecision(0)
              << 100 * static_cast<double>(size) / static_cast<double>(f.words);
        warn((one ? quoted_name(names.front()) : std::string("the recordings")) + ": class " + letter +
             " holds " + share.str() + " % of the words (" + std::to_string(size) + " of " +
             std::to_string(f.words) +
             "), so the grammar has next to one class to walk (a few words far from the rest stretch the "
             "bands); try --bands quantile, which gives each class as many words");
    }
    if (f.words == 0) {
        if (one) {
            throw yammo_error(names.front(), no_word_reason(f));
        }
        // Each recording's own warnings have said why.
        throw yammo_error(names.front(), "and the other recordings have no word");
    }
}

std::vector<std::string> sentences_to_follow(const std::vector<std::string>& sentences,
                                             const class_lists& class_words, const run_request& request,
                                             const std::vector<std::string>& names) {
    std::vector<std::string> kept = followable(sentences, class_words);
    if (kept.empty()) {
        throw yammo_error(request.follow_name, "has no word in a class that " +
                                                   (names.size() == 1 ? names.front() + " has"
                                                                      : std::string("the recordings have")) +
                                                   " a word in, so there is nothing to follow");
    }
    return kept;
}

void check_output_fits(const output_plan& output, const run_request& request) {
    if (!output.passed_largest) {
        return;
    }
    // With the same draws, a length of S seconds ends the output with the first sentence that reaches S,
    // so the end of any sentence that fits will do.
    std::int64_t fits = 0;
    for (std::size_t k = 0; k < output.ends.size(); ++k) {
        if (output.ends[k] <= wav_max_pairs) {
            fits = output.counted_ends[k] / SAMPLE_RATE; // the length test counts the pieces unwidened
        }
    }
    const std::string text = too_much_for_a_wav(output.length);
    throw yammo_error(request.output_name, fits > 0 ? text + "; with the same seed, -s " +
                                                          std::to_string(fits) + " fits, or use --exact"
                                                    : text + "; use --exact");
}

} // namespace yammo
