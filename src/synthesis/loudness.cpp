#include "synthesis/loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <iomanip>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>

#include <ebur128.h>

#include "audio/clamp16.h"

namespace yammo {

namespace {

constexpr std::size_t ring = 1 << 12;
constexpr std::size_t mask = ring - 1;
constexpr int look_ahead_ms = 5;        // the gain's fall before a peak
constexpr double release_seconds = 0.1; // and its time constant after one
constexpr double full_scale = 32768;
constexpr int taps = 12; // per phase of the 4x interpolation
constexpr int half = taps / 2;
// The rings reach back two look-aheads and the interpolation's taps, at the highest rate too.
static_assert(ring > 2 * (std::size_t{highest_output_rate} * look_ahead_ms / 1000 + taps));
// What the estimate may miss of the true peak that a meter finds with its own filter.
constexpr double estimate_margin_db = 0.2;

double from_db(double db) {
    return std::pow(10.0, db / 20);
}

// The three points between two pairs at a quarter, a half and three quarters, as a windowed sinc
// interpolates them from the twelve pairs around: where a true peak hides.
const std::array<std::array<double, taps>, 3>& interpolation() {
    static const auto filters = [] {
        std::array<std::array<double, taps>, 3> f{};
        for (int p = 1; p <= 3; ++p) {
            double sum = 0;
            for (int j = 0; j < taps; ++j) {
                const double t = (j - (half - 1)) - p / 4.0; // from the point to the tap's pair
                const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * t / half) +
                                 0.08 * std::cos(2 * std::numbers::pi * t / half); // Blackman
                f[p - 1][j] = sinc * w;
                sum += f[p - 1][j];
            }
            for (double& c : f[p - 1]) {
                c /= sum;
            }
        }
        return f;
    }();
    return filters;
}

} // namespace

limiting_stage::limiting_stage(double gain_db, double ceiling_db, pair_sink& next, int rate)
    : next(next), gain(from_db(gain_db)), ceiling(full_scale * from_db(ceiling_db - estimate_margin_db)),
      look_ahead(std::int64_t{rate} * look_ahead_ms / 1000), release_pairs(rate * release_seconds),
      padding(look_ahead + half + 1), left(ring), right(ring), needed(ring, 1), held(ring, 1),
      held_sum(static_cast<double>(look_ahead)) {
    for (std::int64_t k = 0; k < padding; ++k) {
        push(0, 0, false);
    }
}

void limiting_stage::take(const value* l, const value* r, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        push(gain * l[i], gain * r[i], true);
    }
}

void limiting_stage::finish() {
    for (std::int64_t k = 0; k < padding; ++k) {
        push(0, 0, false);
    }
    if (!out_left.empty()) {
        next.take(out_left.data(), out_right.data(), out_left.size());
        out_left.clear();
        out_right.clear();
    }
}

void limiting_stage::push(double l, double r, bool real) {
    const std::int64_t i = pushed++;
    real_pairs += real ? 1 : 0;
    left[static_cast<std::size_t>(i) & mask] = l;
    right[static_cast<std::size_t>(i) & mask] = r;
    // The pair `half` back now has all its neighbours: its peak, and the peaks on either side of it.
    const std::int64_t m = i - half;
    if (m < half) {
        return;
    }
    const auto at = [&](const std::vector<double>& v, std::int64_t k) {
        return v[static_cast<std::size_t>(k) & mask];
    };
    // The peak between pair `from` and the next, from the interpolation's taps around them.
    const auto between = [&](std::int64_t from) {
        double most = 0;
        for (const auto& f : interpolation()) {
            double a = 0;
            double b = 0;
            for (int j = 0; j < taps; ++j) {
                a += f[static_cast<std::size_t>(j)] * at(left, from - (half - 1) + j);
                b += f[static_cast<std::size_t>(j)] * at(right, from - (half - 1) + j);
            }
            most = std::max({most, std::abs(a), std::abs(b)});
        }
        return most;
    };
    // What lies between m - 1 and m was found at the pair before, as what lay after it.
    const double before = m > half ? between_after : between(m - 1);
    between_after = between(m);
    const double peak = std::max({std::abs(at(left, m)), std::abs(at(right, m)), before, between_after});
    needed[static_cast<std::size_t>(m) & mask] = peak > ceiling ? ceiling / peak : 1.0;

    // The least gain any pair of the window ahead needs...
    while (minima.size() > minima_first && at(needed, minima.back()) >= at(needed, m)) {
        minima.pop_back();
    }
    minima.push_back(m);
    const std::int64_t k = m - look_ahead + 1;
    while (minima[minima_first] < k) {
        ++minima_first;
    }
    if (minima_first > 4096) {
        minima.erase(minima.begin(), minima.begin() + static_cast<std::ptrdiff_t>(minima_first));
        minima_first = 0;
    }
    if (k < 0) {
        return;
    }
    // ...averaged over as many pairs, which falls smoothly and still reaches it at the peak.
    held[static_cast<std::size_t>(k) & mask] = at(needed, minima[minima_first]);
    held_sum += held[static_cast<std::size_t>(k) & mask] - (k >= look_ahead ? at(held, k - look_ahead) : 1.0);
    emit(k);
}

void limiting_stage::emit(std::int64_t k) {
    const double average = held_sum / static_cast<double>(look_ahead);
    released = std::min(average, released + (1 - released) / release_pairs);
    if (k < padding || k >= padding + real_pairs || emitted >= real_pairs) {
        return; // the silence around
    }
    const auto at = [&](const std::vector<double>& v) { return v[static_cast<std::size_t>(k) & mask]; };
    out_left.push_back(at(left) * released);
    out_right.push_back(at(right) * released);
    ++emitted;
    if (out_left.size() >= 4096) {
        next.take(out_left.data(), out_right.data(), out_left.size());
        out_left.clear();
        out_right.clear();
    }
}

namespace {

// Measures what passes through it, on its way to `next` if there is one, as the file holds it: in
// 16-bit samples, and a mono file's one channel once.
class loudness_meter : public pair_sink {
  public:
    explicit loudness_meter(output_shape shape, pair_sink* next = nullptr)
        : next(next), channels(static_cast<std::size_t>(shape.channels)),
          state(ebur128_init(static_cast<unsigned>(shape.channels), static_cast<unsigned long>(shape.rate),
                             EBUR128_MODE_I),
                ebur128_destroy_one) {}
    void take(const value* l, const value* r, std::size_t n) override {
        if (next != nullptr) {
            next->take(l, r, n);
        }
        frames.resize(channels * n);
        for (std::size_t i = 0; i < n; ++i) {
            frames[channels * i] = clamp16(l[i]);
            if (channels == 2) {
                frames[2 * i + 1] = clamp16(r[i]);
            }
        }
        ebur128_add_frames_short(state.get(), frames.data(), n);
    }
    double integrated() {
        double lufs = -std::numeric_limits<double>::infinity();
        return ebur128_loudness_global(state.get(), &lufs) == EBUR128_SUCCESS ? lufs : lufs;
    }

  private:
    static void ebur128_destroy_one(ebur128_state* s) { ebur128_destroy(&s); }
    pair_sink* next;
    std::size_t channels;
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state;
    std::vector<short> frames;
};

} // namespace

double integrated_loudness(const std::function<void(pair_sink&)>& render, output_shape shape) {
    loudness_meter meter(shape);
    render(meter);
    return meter.integrated();
}

found_gain loudness_gain(const std::function<void(pair_sink&)>& render, const loudness_setting& setting,
                         output_shape shape) {
    if (!setting.normalise) {
        return {0, std::numeric_limits<double>::quiet_NaN()};
    }
    const double measured = integrated_loudness(render, shape);
    if (!std::isfinite(measured)) {
        return {0, measured}; // silence stays silence
    }
    // The limiter takes a little off where it acts: measured through it, the gain is put right again.
    constexpr int passes = 3;
    double gain = setting.lufs - measured;
    for (int pass = 0;; ++pass) {
        const double through = integrated_loudness(
            [&](pair_sink& sink) {
                limiting_stage stage(gain, setting.true_peak_db, sink, shape.rate);
                render(stage);
                stage.finish();
            },
            shape);
        if (!std::isfinite(through) || std::abs(setting.lufs - through) < 0.05 || pass == passes) {
            return {gain, through};
        }
        gain += setting.lufs - through;
    }
}

namespace {

// Less than a listener hears between two programmes, and room for the few tenths that a lossy file's
// lowered ceiling may cost.
constexpr double loudness_tolerance_lu = 0.5;
// How many times a lossy file is encoded at most, and how far under the ceiling each new try aims, so
// that the next encoding's own differences keep under it.
constexpr int encodings = 4;
constexpr double peak_margin_db = 0.1;
// What a lossy encoder adds to the peaks of speech at most, most of the time (Opus and Vorbis up to
// about half a dB over ten minutes): the limiter aims that much lower from the start, so that most
// files are encoded once.
constexpr double lossy_headroom_db = 0.5;
// How far a lossy file's decoded loudness may miss the target before it is encoded again with the gain
// put right: Opus at 8 to 24 kHz and Vorbis at low rates drop up to a dB of the highs that K-weighting
// counts, where at 44.1 and 48 kHz the codecs keep within a tenth or two.
constexpr double decoded_tolerance_lu = 0.2;

std::string decibels(double v, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << v;
    return text.str();
}

// As the user wrote it: -5, -16.5.
std::string as_asked(double v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

} // namespace

std::vector<std::string> write_at_loudness(const std::function<void(pair_sink&)>& render,
                                           const loudness_setting& setting, output_file& file,
                                           output_shape shape) {
    std::vector<std::string> warnings;
    loudness_setting aimed = setting;
    aimed.true_peak_db -= file.lossy() ? lossy_headroom_db : 0;
    found_gain found = loudness_gain(render, aimed, shape);
    // Where the target is in reach, a lower ceiling brings the peaks down, and the gain found again
    // through it keeps the loudness. Out of reach the output is all limiter, and a lower ceiling alone
    // only makes the encoder overshoot more: the whole output comes down, gain and ceiling together.
    const bool in_reach = !setting.normalise || !std::isfinite(found.lufs) ||
                          found.lufs >= setting.lufs - loudness_tolerance_lu;
    bool find_again = in_reach;
    double lowered = 0;    // the ceiling's, dB, below the one aimed at
    double codec_loss = 0; // LU the encoding took off the pairs' loudness, as decoded
    double reached = found.lufs;
    for (int encoding = 1;; ++encoding) {
        const bool measured = setting.normalise && (encoding > 1 || file.lossy());
        loudness_meter meter(shape, &file);
        limiting_stage stage(found.gain_db + codec_loss - (in_reach ? 0 : lowered),
                             aimed.true_peak_db - lowered, measured ? static_cast<pair_sink&>(meter) : file,
                             shape.rate);
        render(stage);
        stage.finish();
        const std::optional<decoded_reading> heard = file.decoded();
        const double made = measured ? meter.integrated() : reached;
        const bool heard_loudness = measured && heard && std::isfinite(heard->lufs) && std::isfinite(made);
        reached = heard_loudness ? heard->lufs : made; // what a listener hears, where it was decoded
        const bool over = heard && heard->true_peak_db > setting.true_peak_db;
        // What the codec takes off is put back by the gain, once it differs from what was put back;
        // what the limiter holds down is the ceiling's.
        const double taken_off = heard_loudness ? made - heard->lufs : 0;
        const bool off_target = in_reach && std::abs(taken_off - codec_loss) > decoded_tolerance_lu;
        if (!over && !off_target) {
            break;
        }
        if (encoding == encodings) {
            if (over) {
                warnings.push_back("its true peak, decoded, is " + decibels(heard->true_peak_db, 2) +
                                   " dBTP, over the ceiling of " + as_asked(setting.true_peak_db) +
                                   " dBTP, after " + std::to_string(encodings) +
                                   " encodings with the limiter lowered each time");
            }
            break;
        }
        if (over) {
            lowered += heard->true_peak_db - setting.true_peak_db + peak_margin_db;
            // The gain is found again through the first lower ceiling, once: after that the ceiling
            // comes down alone, as the codec overshoots more where the limiter works harder.
            if (find_again) {
                find_again = false;
                loudness_setting lower = aimed;
                lower.true_peak_db -= lowered;
                found = loudness_gain(render, lower, shape);
            }
        }
        if (in_reach) {
            codec_loss = taken_off;
        }
        file.start_again();
    }
    if (setting.normalise && std::isfinite(reached) && reached < setting.lufs - loudness_tolerance_lu) {
        warnings.push_back("reached " + decibels(reached, 1) + " LUFS of the " + as_asked(setting.lufs) +
                           " asked: the true-peak ceiling of " + as_asked(setting.true_peak_db) +
                           " dBTP keeps it down (a higher --true-peak lets it come nearer)");
    }
    return warnings;
}

} // namespace yammo
