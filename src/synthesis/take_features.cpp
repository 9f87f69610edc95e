/*
 * Measures how a take sounds at its two ends, so that the end of one take can be compared with the
 * start of another. measure_takes runs workers that draw take indices from a shared counter, each
 * with a take_meter of its own. The meter reads a take's edges through the stretch reader, mixes
 * them to mono, and has measure_end fill in F0, level and MFCCs. Its aubio objects and buffers are
 * overwritten by each measurement, so a meter must not be shared between threads running at once.
 */
#include "synthesis/take_features.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <span>

#include "analysis/aubio_library.h"
#include "analysis/fundamental.h"
#include "audio/sample_rate.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

// Must be no smaller than join_pairs, or the window would be cut off: at 44100 the 20 ms are 882
// values, and the other 142 are filled with zeros.
constexpr int spectrum_pairs = 1024;         // the FFT, holding the 20 ms below
constexpr int join_pairs = SAMPLE_RATE / 50; // 20 ms: what the ear hears of a join
constexpr int mel_filters = 40;
constexpr float voiced_confidence = 0.85F; // as the words' F0 is taken
// Quieter is silence: a step out of it counts from here, not from the depth of digital zero.
constexpr float silent_db = -60;

} // namespace

std::vector<take_edge> edges_of(const take& t) {
    // An empty or reversed take still gives a stretch of one pair, never a count of zero or less.
    // The two edges of a take shorter than 4096 pairs overlap: one of 3000 is measured on pairs 0
    // to 2047 and 952 to 2999.
    const std::int64_t length = std::max(1, t.end - t.start);
    if (length <= edge_pairs) {
        return {{t.source, t.start, length}};
    }
    return {{t.source, t.start, edge_pairs}, {t.source, t.end - edge_pairs, edge_pairs}};
}

class take_meter::state {
  public:
    // The pitch detector's hop equals its window, so each call hears just the frame it is given
    // and nothing of the take measured before.
    state()
        : lib(aubio()),
          pitch(lib.new_aubio_pitch("yinfast", edge_pairs, edge_pairs, SAMPLE_RATE), lib.del_aubio_pitch),
          frame(lib.new_fvec(edge_pairs), lib.del_fvec), pitch_out(lib.new_fvec(1), lib.del_fvec),
          fft(lib.new_aubio_fft(spectrum_pairs), lib.del_aubio_fft),
          windowed(lib.new_fvec(spectrum_pairs), lib.del_fvec),
          spectrum(lib.new_cvec(spectrum_pairs), lib.del_cvec),
          mfcc(lib.new_aubio_mfcc(spectrum_pairs, mel_filters, mfcc_coefficients, SAMPLE_RATE),
               lib.del_aubio_mfcc),
          coefficients(lib.new_fvec(mfcc_coefficients), lib.del_fvec) {
        lib.aubio_pitch_set_unit(pitch.get(), "Hz");
        lib.aubio_pitch_set_silence(pitch.get(), -70.0F);
    }

    // The end of a take: `mono` its edge, the 20 ms nearest the join at its start (`at_start`) or end.
    void measure_end(const std::vector<float>& mono, bool at_start, float& f0, float& level,
                     std::array<float, mfcc_coefficients>& shape) {
        const std::size_t n = mono.size();
        // A short edge is padded with zeros to the full frame, which also clears what the previous
        // edge left there.
        for (std::size_t k = 0; k < static_cast<std::size_t>(edge_pairs); ++k) {
            frame->data[k] = k < n ? mono[k] : 0.0F;
        }
        lib.aubio_pitch_do(pitch.get(), frame.get(), pitch_out.get());
        const float f = pitch_out->data[0];
        // Zero stands for no sure voice: join_cost takes an F0 above zero as voiced, and charges a
        // flat cost otherwise.
        f0 = lib.aubio_pitch_get_confidence(pitch.get()) >= voiced_confidence && f >= lowest_f0 &&
                     f <= highest_f0
                 ? f
                 : 0.0F;
        const std::size_t near = std::min(n, static_cast<std::size_t>(join_pairs));
        // The 20 ms touching the join: for a full edge of 2048 values, the first 882 at a take's
        // start, and those from 1166 on at its end.
        const std::size_t first = at_start ? 0 : n - near;
        // The level over the whole edge: over 20 ms, two words said one after the other differ by 5 to
        // 9 dB at their join, as a syllable's loudness changes that fast.
        double energy = 0;
        for (const float v : mono) {
            energy += static_cast<double>(v) * v;
        }
        // Divided by the edge's real length, not the padded one, so a short take is not made
        // quieter. A steady 0.5 gives a mean square of 0.25, about -6 dB.
        level = n > 0 && energy > 0 ? static_cast<float>(10.0 * std::log10(energy / static_cast<double>(n)))
                                    : silent_db;
        level = std::max(level, silent_db);
        for (std::size_t k = 0; k < static_cast<std::size_t>(spectrum_pairs); ++k) {
            float v = 0;
            if (k < near) {
                const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(k) /
                                                         static_cast<double>(near));
                v = static_cast<float>(mono[first + k] * hann);
            }
            windowed->data[k] = v;
        }
        lib.aubio_fft_do(fft.get(), windowed.get(), spectrum.get());
        lib.aubio_mfcc_do(mfcc.get(), spectrum.get(), coefficients.get());
        for (std::size_t k = 0; k < mfcc_coefficients; ++k) {
            // A coefficient that is not finite would make join_cost's distance useless for
            // comparing takes, so it becomes zero.
            shape[k] = std::isfinite(coefficients->data[k]) ? coefficients->data[k] : 0.0F;
        }
    }

    std::vector<float> start_edge;
    std::vector<float> end_edge;
    std::vector<sample::value> scratch;

  private:
    // Declared before the aubio handles, because members are initialised in order of declaration
    // and the handles take their constructors and deleters from it.
    const aubio_functions& lib;
    std::unique_ptr<aubio_pitch_t, void (*)(aubio_pitch_t*)> pitch;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> frame;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> pitch_out;
    std::unique_ptr<aubio_fft_t, void (*)(aubio_fft_t*)> fft;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> windowed;
    std::unique_ptr<cvec_t, void (*)(cvec_t*)> spectrum;
    std::unique_ptr<aubio_mfcc_t, void (*)(aubio_mfcc_t*)> mfcc;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> coefficients;
};

take_meter::take_meter() : own(std::make_unique<state>()) {}
take_meter::~take_meter() = default;

take_features take_meter::measure(const stretch_reader& stretches, const take& t) {
    const std::vector<take_edge> edges = edges_of(t);
    // The values may lie in the shared scratch, so they are turned into mono before the next
    // stretch is read. Two channels at 16384 give 0.5.
    const auto mono_of = [&](const take_edge& e, std::vector<float>& mono) {
        const std::span<const sample::value> values =
            stretches.stretch(e.source, e.from, e.count, own->scratch);
        mono.resize(static_cast<std::size_t>(e.count));
        for (std::size_t k = 0; k < mono.size(); ++k) {
            mono[k] = static_cast<float>((values[2 * k] + values[2 * k + 1]) / 2.0 / 32768.0);
        }
    };
    mono_of(edges.front(), own->start_edge);
    if (edges.size() > 1) {
        mono_of(edges.back(), own->end_edge);
    } else {
        // One edge serves both ends of a short take, but the MFCCs can still differ, since
        // measure_end takes its first or its last 20 ms.
        own->end_edge = own->start_edge;
    }
    take_features f;
    own->measure_end(own->start_edge, true, f.f0_in, f.level_in_db, f.mfcc_in);
    own->measure_end(own->end_edge, false, f.f0_out, f.level_out_db, f.mfcc_out);
    return f;
}

void measure_takes(const stretch_reader& stretches, std::vector<take>& takes) {
    if (takes.empty()) {
        return;
    }
    aubio(); // a library that cannot be loaded fails here, before any thread starts
    std::atomic<std::size_t> next{0};
    parallel_for(static_cast<std::size_t>(thread_count()), [&](std::size_t) {
        take_meter meter;
        // The atomic increment hands each index to one worker, so no two write the same take, and
        // a worker that finishes early simply draws more.
        for (std::size_t k; (k = next++) < takes.size();) {
            takes[k].features = meter.measure(stretches, takes[k]);
        }
    });
}

} // namespace yammo
