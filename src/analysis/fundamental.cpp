#include "analysis/fundamental.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>

#include "analysis/aubio_library.h"
#include "audio/sample_rate.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

// A frame every half frame (1024 pairs, 23 ms) follows the voice's glides.
constexpr int frame_step = f0_frame_pairs / 2;
// How sure YIN must be of a period (1 minus the dip of its difference function) for a frame to count.
constexpr float voiced_confidence = 0.85F;

// The level (dBFS) below which aubio's pitch object calls a frame silent and gives it no pitch.
constexpr float silence_db = -70.0F;

// One YIN detector whose step is its whole frame, so that every frame is measured on its own, with
// nothing carried over from the frame before: any stretch can be measured in any order. It calls aubio's
// "yinfast" detector itself, as aubio's pitch object would with these settings, but without the object's
// copy of every frame, and leaves a silent frame unmeasured, whose pitch the object would throw away.
class yin_detector {
  public:
    yin_detector()
        : lib(aubio()), yin(lib.new_aubio_pitchyinfast(f0_frame_pairs), lib.del_aubio_pitchyinfast),
          in(lib.new_fvec(f0_frame_pairs), lib.del_fvec), out(lib.new_fvec(1), lib.del_fvec) {}

    // The frame's fundamental, or nothing when it is unvoiced.
    std::optional<float> frame(const sample& input, int first) {
        fill(input, first);
        if (lib.aubio_silence_detection(in.get(), silence_db) == 1) {
            return std::nullopt;
        }
        lib.aubio_pitchyinfast_do(yin.get(), in.get(), out.get());
        const float period = out->data[0];
        if (!(period > 0)) {
            return std::nullopt;
        }
        const float f = static_cast<smpl_t>(SAMPLE_RATE) / period;
        if (lib.aubio_pitchyinfast_get_confidence(yin.get()) < voiced_confidence || f < lowest_f0 ||
            f > highest_f0) {
            return std::nullopt;
        }
        return f;
    }

  private:
    // The left channel, as the crossings are counted on: a mix would cancel channels in opposite phase.
    void fill(const sample& input, int first) {
        smpl_t* to = in->data;
        const int from = std::max(first, 0);
        const int until = std::min(first + f0_frame_pairs, input.getLength());
        if (until <= from) {
            std::fill(to, to + f0_frame_pairs, 0.0F);
            return;
        }
        std::fill(to, to + (from - first), 0.0F);
        const sample::value* pairs = input.pair_values();
        for (int at = from; at < until; ++at) {
            to[at - first] = static_cast<smpl_t>(pairs[2 * static_cast<std::ptrdiff_t>(at)]) / 32768.0F;
        }
        std::fill(to + (until - first), to + f0_frame_pairs, 0.0F);
    }

    const aubio_functions& lib;
    std::unique_ptr<aubio_yinfast, void (*)(aubio_yinfast*)> yin;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> in;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> out;
};

// `found` is room for the frames' fundamentals, kept from word to word.
std::optional<float> median_fundamental(yin_detector& yin, const sample& input, int start, int end,
                                        std::vector<float>& found) {
    found.clear();
    // Frames centred in the word, from half a step in; a word shorter than a step gets one, in its middle.
    const int first_centre = end - start < frame_step ? start + (end - start) / 2 : start + frame_step / 2;
    for (int centre = first_centre; centre < std::max(end, first_centre + 1); centre += frame_step) {
        if (const auto f = yin.frame(input, centre - f0_frame_pairs / 2)) {
            found.push_back(*f);
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    const auto middle = found.begin() + static_cast<std::ptrdiff_t>(found.size() / 2);
    std::nth_element(found.begin(), middle, found.end());
    if (found.size() % 2 == 1) {
        return *middle;
    }
    const float below = *std::max_element(found.begin(), middle);
    return (below + *middle) / 2;
}

} // namespace

std::optional<float> frame_fundamental(const sample& input, int first) {
    yin_detector yin;
    return yin.frame(input, first);
}

std::optional<float> fundamental_of(const sample& input, int start, int end) {
    yin_detector yin;
    std::vector<float> found;
    return median_fundamental(yin, input, start, end, found);
}

void measure_fundamentals(const sample& input, std::vector<werd>& words, std::vector<bool>& voiced,
                          std::ostream& out) {
    aubio(); // a library that cannot be loaded fails the run here, before any thread is started
    out << "calculating fundamental frequencies of words..." << std::flush;
    // Every word on its own, so the words are shared out among threads, each with a detector of its own;
    // the result is the same however many there are.
    std::vector<std::optional<float>> found(words.size());
    std::atomic<std::size_t> next{0};
    const std::size_t detectors = std::min(words.size(), static_cast<std::size_t>(thread_count()));
    parallel_for(detectors, [&](std::size_t) {
        yin_detector yin;
        std::vector<float> frames;
        for (std::size_t k; (k = next++) < words.size();) {
            found[k] = median_fundamental(yin, input, words[k].get_start(), words[k].get_end(), frames);
        }
    });
    voiced.assign(words.size(), false);
    for (std::size_t k = 0; k < words.size(); ++k) {
        words[k].set_freq(found[k].value_or(0.0F));
        voiced[k] = found[k].has_value();
    }
    out << "done.\n";
}

} // namespace yammo
