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

// 2048 pairs hold two periods of the lowest voice; a frame every 1024 (23 ms) follows its glides.
constexpr int frame_pairs = 2048;
constexpr int frame_step = 1024;
// How sure YIN must be of a period (1 minus the dip of its difference function) for a frame to count.
constexpr float voiced_confidence = 0.85F;

// One YIN detector whose step is its whole frame, so that every frame is measured on its own, with
// nothing carried over from the frame before: any stretch can be measured in any order.
class yin_detector {
  public:
    yin_detector()
        : lib(aubio()),
          pitch(lib.new_aubio_pitch("yinfast", frame_pairs, frame_pairs, SAMPLE_RATE), lib.del_aubio_pitch),
          in(lib.new_fvec(frame_pairs), lib.del_fvec), out(lib.new_fvec(1), lib.del_fvec) {
        lib.aubio_pitch_set_unit(pitch.get(), "Hz");
        lib.aubio_pitch_set_silence(pitch.get(), -70.0F);
    }

    // The frame's fundamental, or nothing when it is unvoiced.
    std::optional<float> frame(const sample& input, int first) {
        const int length = input.getLength();
        for (int k = 0; k < frame_pairs; ++k) {
            const int at = first + k;
            // The left channel, as the crossings are counted on: a mix would cancel channels in opposite
            // phase.
            in->data[k] = at >= 0 && at < length ? static_cast<smpl_t>(input.getLeft(at)) / 32768.0F : 0.0F;
        }
        lib.aubio_pitch_do(pitch.get(), in.get(), out.get());
        const float f = out->data[0];
        if (lib.aubio_pitch_get_confidence(pitch.get()) < voiced_confidence || f < lowest_f0 ||
            f > highest_f0) {
            return std::nullopt;
        }
        return f;
    }

  private:
    const aubio_functions& lib;
    std::unique_ptr<aubio_pitch_t, void (*)(aubio_pitch_t*)> pitch;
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
        if (const auto f = yin.frame(input, centre - frame_pairs / 2)) {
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
    parallel_for(static_cast<std::size_t>(thread_count()), [&](std::size_t) {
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
