#include "analysis/speech_activity.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>

#include "platform/parallel_for.h"

namespace yammo {

namespace {

constexpr int size = speech_activity::span / 2; // values a frame's transform takes: pairs summed by two
constexpr int bands = 120;                      // 86 Hz to 10.3 kHz, 86 Hz apart
constexpr int steady_frames = 60;               // 0.6 s: what lasts this long on one side is steady
constexpr int floor_smoothing = 2;              // frames on each side a floor is averaged over
constexpr float band_above_floor = 6.0F;        // 8 dB: a band's own noise seldom gets there
// Every band's floor is at least this, about 10 dB above one step of dither on both channels: what lies
// below it is silence to any listener, and digital silence has a floor too.
constexpr float least_floor = 2000.0F;
constexpr int block = 2048;  // frames measured together, one block to a thread at a time
constexpr int stretch = 200; // 2 s: the stretches the modulation is judged on
constexpr int sampled_stretches = 48;

// Channels in opposite phase (one wired backwards) would cancel in a sum, so then their difference counts.
int channel_sign(const sample& input) {
    std::int64_t sum = 0;
    std::int64_t difference = 0;
    const int n = input.getLength();
    const int stride = std::max(1, n / 65536);
    for (int i = 0; i < n; i += stride) {
        sum += std::abs(input.getLeft(i) + input.getRight(i));
        difference += std::abs(input.getLeft(i) - input.getRight(i));
    }
    return difference > sum ? -1 : 1;
}

// One transform's plan, made once: FFTW plans only on one thread, and executes on any.
class transform {
  public:
    transform() {
        float* in = fftwf_alloc_real(size);
        fftwf_complex* out = fftwf_alloc_complex(size / 2 + 1);
        plan = fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE);
        fftwf_free(in);
        fftwf_free(out);
        for (int j = 0; j < size; ++j) {
            window[j] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (j + 0.5) / size));
        }
    }
    ~transform() { fftwf_destroy_plan(plan); }
    transform(const transform&) = delete;
    transform& operator=(const transform&) = delete;

    fftwf_plan plan;
    float window[size];
};

const transform& the_transform() {
    static std::mutex planning;
    const std::lock_guard lock(planning);
    static const transform t;
    return t;
}

// The frames' activity from `first` to `last` (exclusive), from the frames around them that their floors
// need.
class block_measure {
  public:
    block_measure(const sample& input, int sign, int frames)
        : input(input), sign(sign), frames(frames), t(the_transform()) {
        in = fftwf_alloc_real(size);
        out = fftwf_alloc_complex(size / 2 + 1);
    }
    ~block_measure() {
        fftwf_free(in);
        fftwf_free(out);
    }
    block_measure(const block_measure&) = delete;
    block_measure& operator=(const block_measure&) = delete;

    // activity[0] is frame first's.
    void measure(int first, int last, float* activity) {
        const int from = std::max(0, first - steady_frames - floor_smoothing);
        const int to = std::min(frames, last + steady_frames + floor_smoothing);
        const int n = to - from;
        power.resize(static_cast<std::size_t>(n) * bands); // every value is written, so none is cleared
        for (int f = from; f < to; ++f) {
            spectrum(f, &power[static_cast<std::size_t>(f - from) * bands]);
        }
        // The floor's own noise is smoothed over neighbouring frames, so that its least is near its mean.
        smooth.assign(power.size(), 0.0F);
        for (int f = 0; f < n; ++f) {
            const int a = std::max(0, f - floor_smoothing);
            const int b = std::min(n - 1, f + floor_smoothing);
            float* s = &smooth[static_cast<std::size_t>(f) * bands];
            for (int g = a; g <= b; ++g) {
                const float* p = &power[static_cast<std::size_t>(g) * bands];
                for (int k = 0; k < bands; ++k) {
                    s[k] += p[k];
                }
            }
            const float scale = 1.0F / static_cast<float>(b - a + 1);
            for (int k = 0; k < bands; ++k) {
                s[k] *= scale;
            }
        }
        least_before(n);
        for (int f = first; f < last; ++f) {
            const int i = f - from;
            // Steady all through the stretch before, or all through the one after.
            const float* before = &least[static_cast<std::size_t>(i) * bands];
            const float* after = &least[static_cast<std::size_t>(std::min(n - 1, i + steady_frames)) * bands];
            const float* p = &power[static_cast<std::size_t>(i) * bands];
            float excess = 0;
            for (int k = 0; k < bands; ++k) {
                const float floor = std::max({before[k], after[k], least_floor});
                const float rise = p[k] - band_above_floor * floor;
                if (rise > 0) { // adding nothing leaves the sum as it is, so the division is skipped
                    excess += rise / floor;
                }
            }
            activity[f - first] = excess * (1.0F / bands);
        }
    }

  private:
    // Band powers of frame f, each averaged with its neighbours' so that a band's noise varies less.
    void spectrum(int f, float* p) {
        const int start = speech_activity::first_pair(f);
        const sample::value* pairs = input.pair_values() + 2 * static_cast<std::ptrdiff_t>(start);
        // The sign chosen outside the loop: a multiplication by it would cost more than the sums.
        if (sign > 0) {
            for (int j = 0; j < size; ++j) {
                const int v = (pairs[4 * j] + pairs[4 * j + 2]) + (pairs[4 * j + 1] + pairs[4 * j + 3]);
                in[j] = static_cast<float>(v) * t.window[j];
            }
        } else {
            for (int j = 0; j < size; ++j) {
                const int v = (pairs[4 * j] + pairs[4 * j + 2]) - (pairs[4 * j + 1] + pairs[4 * j + 3]);
                in[j] = static_cast<float>(v) * t.window[j];
            }
        }
        fftwf_execute_dft_r2c(t.plan, in, out);
        float raw[bands + 2];
        for (int k = 0; k < bands + 2; ++k) {
            raw[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
        }
        for (int k = 0; k < bands; ++k) {
            p[k] = (raw[k] + raw[k + 1] + raw[k + 2]) * (1.0F / 3);
        }
    }

    // least[i] = the least of smooth over frames i - steady_frames to i: running minima in blocks of that
    // length, one pass forwards and one backwards (van Herk and Gil-Werman).
    void least_before(int n) {
        constexpr int w = steady_frames + 1;
        forward.resize(smooth.size());
        backward.resize(smooth.size());
        for (int i = 0; i < n; ++i) {
            const float* s = &smooth[static_cast<std::size_t>(i) * bands];
            float* fw = &forward[static_cast<std::size_t>(i) * bands];
            if (i % w == 0) {
                std::copy(s, s + bands, fw);
            } else {
                const float* prev = fw - bands;
                for (int k = 0; k < bands; ++k) {
                    fw[k] = std::min(prev[k], s[k]);
                }
            }
        }
        for (int i = n - 1; i >= 0; --i) {
            const float* s = &smooth[static_cast<std::size_t>(i) * bands];
            float* bw = &backward[static_cast<std::size_t>(i) * bands];
            if (i == n - 1 || (i + 1) % w == 0) {
                std::copy(s, s + bands, bw);
            } else {
                const float* next = bw + bands;
                for (int k = 0; k < bands; ++k) {
                    bw[k] = std::min(next[k], s[k]);
                }
            }
        }
        least.resize(smooth.size());
        for (int i = 0; i < n; ++i) {
            float* l = &least[static_cast<std::size_t>(i) * bands];
            const float* fw = &forward[static_cast<std::size_t>(i) * bands];
            if (i < w - 1) {
                std::copy(fw, fw + bands, l); // the recording's start: the least since then
                continue;
            }
            const float* bw = &backward[static_cast<std::size_t>(i - w + 1) * bands];
            for (int k = 0; k < bands; ++k) {
                l[k] = std::min(fw[k], bw[k]);
            }
        }
    }

    const sample& input;
    int sign;
    int frames;
    const transform& t;
    float* in;
    fftwf_complex* out;
    std::vector<float> power, smooth, forward, backward, least;
};

} // namespace

namespace {

int frames_of(const sample& input) {
    const int pairs = input.getLength();
    return pairs < speech_activity::span ? 0 : (pairs - speech_activity::span) / speech_activity::hop + 1;
}

// Measures the blocks [starts[k], starts[k] + length) of the frames into out[k * length...], on as many
// threads as help. Blocks are measured apart, each from the same frames, so the result is the same on any
// number.
void measure_blocks(const sample& input, const std::vector<int>& starts, int length, float* out) {
    const int frames = frames_of(input);
    const int sign = channel_sign(input);
    // One measure a thread, kept from block to block: its few megabytes of spectra are faulted in once,
    // not mapped, zeroed and unmapped again for every block.
    std::atomic<std::size_t> next{0};
    const std::size_t measures = std::min(starts.size(), static_cast<std::size_t>(thread_count()));
    parallel_for(measures, [&](std::size_t) {
        block_measure m(input, sign, frames);
        for (std::size_t b; (b = next++) < starts.size();) {
            const int first = starts[b];
            m.measure(first, std::min(frames, first + length), out + static_cast<std::ptrdiff_t>(b) * length);
        }
    });
}

} // namespace

void measure_activity(const sample& input, speech_activity& activity) {
    const int frames = frames_of(input);
    activity.values.assign(static_cast<std::size_t>(frames), 0.0F);
    std::vector<int> starts;
    for (int first = 0; first < frames; first += block) {
        starts.push_back(first);
    }
    if (!starts.empty()) {
        measure_blocks(input, starts, block, activity.values.data());
    }
}

void sample_activity(const sample& input, speech_activity& activity) {
    const int frames = frames_of(input);
    if (frames <= sampled_stretches * stretch) {
        measure_activity(input, activity);
        return;
    }
    std::vector<int> starts;
    for (int k = 0; k < sampled_stretches; ++k) {
        starts.push_back(
            static_cast<int>(static_cast<std::int64_t>(frames - stretch) * k / (sampled_stretches - 1)));
    }
    activity.values.assign(starts.size() * stretch, 0.0F);
    measure_blocks(input, starts, stretch, activity.values.data());
}

bool sounds_like_speech(const speech_activity& activity) {
    constexpr int fast = 2;            // frames each side: about 8 Hz
    constexpr int slow = 12;           // about 2 Hz
    constexpr double modulated = 0.75; // RMS of the log activity's syllable-rate swing: speech under noise 15
                                       // dB below it swings 1 or more, a plucked bed alone 0.5, a drone 0
    constexpr double enough_share = 0.2;
    const int n = activity.frames();
    if (n == 0) {
        return true; // too short to tell, and to hold a word
    }
    std::vector<double> e(static_cast<std::size_t>(n) + 1, 0.0); // running sums of log(1 + activity)
    for (int i = 0; i < n; ++i) {
        e[static_cast<std::size_t>(i) + 1] =
            e[static_cast<std::size_t>(i)] + std::log1p(activity.values[static_cast<std::size_t>(i)]);
    }
    const auto mean = [&](int i, int half) {
        const int a = std::max(0, i - half);
        const int b = std::min(n, i + half + 1);
        return (e[static_cast<std::size_t>(b)] - e[static_cast<std::size_t>(a)]) / (b - a);
    };
    int stretches = 0;
    int speaking = 0;
    for (int s = 0; s + stretch <= std::max(n, stretch); s += stretch) {
        double sum = 0;
        const int end = std::min(n, s + stretch);
        for (int i = s; i < end; ++i) {
            const double swing = mean(i, fast) - mean(i, slow);
            sum += swing * swing;
        }
        ++stretches;
        speaking += static_cast<int>(end > s && std::sqrt(sum / (end - s)) >= modulated);
    }
    return speaking >= enough_share * stretches;
}

} // namespace yammo
