/*
 * Makes degraded copies of a recording. degrade chooses by kind: the white and pink noise, hum and
 * music cases hand add_below a function of the pair index, whose values it scales against the
 * recording's RMS and mixes equally into both channels. Gain and dither alter the pairs directly,
 * and the MP3 case adds separate noise to each channel before a round trip through a temporary
 * file. The noise generator starts from the same seed in each call, so results repeat.
 */
#include "support/degrade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

namespace yammo {

namespace {

double rms(const sample& s) {
    double sum = 0;
    for (int i = 0; i < s.getLength(); ++i) {
        // Widened before multiplying: two squares of -32768 add up to 2147483648, one more than a
        // 32-bit int holds.
        sum += static_cast<double>(s.getLeft(i)) * s.getLeft(i) +
               static_cast<double>(s.getRight(i)) * s.getRight(i);
    }
    // Both channels count, hence the 2. The max keeps an empty sample from dividing by zero; its
    // RMS is 0.
    return std::sqrt(sum / (2.0 * std::max(1, s.getLength())));
}

// Uniform in [-1, 1) from the fully specified mt19937, so every standard library gives the same noise.
class noise_source {
  public:
    // The engine gives 0 to 4294967295; dividing by 2 to the 31st maps that to [0, 2) before the
    // shift down by 1.
    double uniform() { return static_cast<double>(engine()) / 2147483648.0 - 1.0; }
    double gaussian() {
        double sum = 0;
        for (int k = 0; k < 12; ++k) {
            sum += uniform();
        }
        // Halving the sum brings the variance from 4 to 1, so the RMS is about 1 as add_below
        // expects. Values stay within -6 and 6.
        return sum / 2.0; // the sum of 12 uniforms on [-1, 1) has variance 4
    }

  private:
    std::mt19937 engine{20261222};
};

// Adds the signal made by `next` (one value per pair, RMS about 1) scaled to `level_db` below the clean RMS.
sample add_below(const sample& clean, double level_db, const std::function<double(int)>& next) {
    // At 20 dB below, the factor is 0.1, so a clean RMS of 3000 gets an added sound of RMS 300.
    const double scale = rms(clean) * std::pow(10.0, -level_db / 20.0);
    sample out;
    for (int i = 0; i < clean.getLength(); ++i) {
        // Called exactly once per pair and in order, which the pink noise filter needs because it
        // carries state from one pair to the next.
        const double v = next(i) * scale;
        const auto mix = [v](int x) {
            // Loud passages are held at the 16-bit limits instead of wrapping round. The long
            // literals match the type lround returns, as clamp needs.
            return static_cast<int>(std::clamp(std::lround(x + v), -32768L, 32767L));
        };
        out.add_pair(mix(clean.getLeft(i)), mix(clean.getRight(i)));
    }
    return out;
}

} // namespace

double plucked_bed_at(int pair) {
    // Three-note chords with a bass line, changing every 1.5 s, each note plucked on the beat.
    const double chords[4][4] = {{110.0, 261.6, 329.6, 392.0},
                                 {87.3, 220.0, 261.6, 349.2},
                                 {98.0, 246.9, 293.7, 392.0},
                                 {82.4, 196.0, 246.9, 329.6}};
    const double t = pair / 44100.0;
    // At t = 4 s, 4 / 1.5 is cut to 2, the third chord; the sequence repeats after 6 s.
    const auto& chord = chords[static_cast<int>(t / 1.5) % 4];
    const double beat = std::fmod(t, 0.375);
    // Each pluck starts at 1 and has fallen to about 0.51 when the next one comes 0.375 s later.
    const double envelope = 0.45 + 0.55 * std::exp(-beat * 6);
    double v = 0;
    for (const double f : chord) {
        v += std::sin(2 * std::numbers::pi * f * t) + 0.35 * std::sin(2 * std::numbers::pi * 2 * f * t);
    }
    return envelope * v * 0.55;
}

double chord_bed_at(int pair) {
    const double chords[4][3] = {
        {261.6, 329.6, 392.0}, {220.0, 261.6, 349.2}, {246.9, 293.7, 392.0}, {196.0, 246.9, 329.6}};
    constexpr double length = 2.5;
    constexpr double crossfade = 0.05;
    const double t = pair / 44100.0;
    const auto chord = [t, &chords](int k) {
        double v = 0;
        for (const double f : chords[k % 4]) {
            v += std::sin(2 * std::numbers::pi * f * t);
        }
        return v;
    };
    const int k = static_cast<int>(t / length);
    // At t = 2.52 s, k is 1 and 0.02 s have passed, so the mix is 60% of the old chord and 40% of
    // the new. The first chord has none before it and starts unmixed.
    const double into = t - k * length;
    const double v = into < crossfade && k > 0
                         ? (chord(k - 1) * (crossfade - into) + chord(k) * into) / crossfade
                         : chord(k);
    // Three such sines together have an RMS of about 1.225, and this factor brings it to 1.
    return v * 0.8165; // three sines of RMS 1/sqrt 2
}

namespace {

// Encoded as a low-bitrate MP3, as talk radio streams come, and decoded again: the codec empties and
// refills its bands from frame to frame. libmp3lame's delay is taken off by the decoder.
sample through_mp3(const sample& pairs) {
    // mkstemp writes the chosen name over the X's, so this has to be a writable array.
    char path[] = "/tmp/yammo-mp3-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        return pairs;
    }
    ::close(fd);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open(path, SFM_WRITE, &info);
    // If the library can't open an MP3 for writing, the caller gets the noisy pairs back without
    // the codec's effect.
    if (out == nullptr) {
        ::unlink(path);
        return pairs;
    }
    int mode = SF_BITRATE_MODE_CONSTANT;
    sf_command(out, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    double level = 0.82; // about 64 kb/s
    sf_command(out, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    std::vector<float> frames;
    for (int i = 0; i < pairs.getLength(); ++i) {
        // Left and right alternate, scaled to the [-1, 1) that libsndfile takes for floats.
        frames.push_back(static_cast<float>(pairs.getLeft(i)) / 32768.0F);
        frames.push_back(static_cast<float>(pairs.getRight(i)) / 32768.0F);
    }
    sf_writef_float(out, frames.data(), pairs.getLength());
    // Closing finishes the file, so it has to come before the file is opened again for reading.
    sf_close(out);
    SF_INFO back{};
    SNDFILE* in = sf_open(path, SFM_READ, &back);
    sample decoded;
    if (in != nullptr) {
        std::vector<short> values(static_cast<std::size_t>(back.frames) * 2);
        // Fewer frames may be read than the header announces; only the n that arrived are copied.
        const sf_count_t n = sf_readf_short(in, values.data(), back.frames);
        for (sf_count_t i = 0; i < n; ++i) {
            decoded.add_pair(values[static_cast<std::size_t>(2 * i)],
                             values[static_cast<std::size_t>(2 * i + 1)]);
        }
        sf_close(in);
    }
    ::unlink(path);
    return decoded;
}

} // namespace

std::string degraded::name() const {
    // The cast drops the fraction, so 12.5 and 12 give the same name.
    const std::string level = std::to_string(static_cast<int>(db)) + " dB";
    switch (kind) {
    case degradation::none:
        return "clean";
    case degradation::gain:
        return "gain " + level;
    case degradation::white_noise:
        return "white noise " + level + " below";
    case degradation::pink_noise:
        return "pink noise " + level + " below";
    case degradation::hum_50:
        return "50 Hz hum " + level + " below";
    case degradation::hum_60:
        return "60 Hz hum " + level + " below";
    case degradation::dither:
        return "dither";
    case degradation::music_bed:
        return "music bed " + level + " below";
    case degradation::chord_bed:
        return "chord bed " + level + " below";
    case degradation::mp3:
        return "white noise " + level + " below, as a 64 kbps MP3";
    }
    // Every enumerator returns above; only a value outside the enum gets here.
    return "?";
}

sample degrade(const sample& clean, const degraded& how) {
    noise_source noise;
    const double two_pi = 2 * std::numbers::pi;
    switch (how.kind) {
    case degradation::none:
        return clean;
    case degradation::gain: {
        // -6 dB gives a factor of about 0.501, so 10000 becomes 5012.
        const double g = std::pow(10.0, how.db / 20.0);
        sample out;
        for (int i = 0; i < clean.getLength(); ++i) {
            out.add_pair(static_cast<int>(std::lround(clean.getLeft(i) * g)),
                         static_cast<int>(std::lround(clean.getRight(i) * g)));
        }
        return out;
    }
    case degradation::white_noise:
        return add_below(clean, how.db, [&](int) { return noise.gaussian(); });
    case degradation::pink_noise: {
        // Paul Kellet's economy filter: -3 dB per octave from white noise.
        double b0 = 0, b1 = 0, b2 = 0;
        // The three filter states are captured by reference so that they last from pair to pair;
        // add_below finishes before they go out of scope.
        return add_below(clean, how.db, [&](int) {
            const double w = noise.gaussian();
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            return (b0 + b1 + b2 + w * 0.1848) / 3.5;
        });
    }
    case degradation::hum_50:
    case degradation::hum_60: {
        const double f = how.kind == degradation::hum_50 ? 50 : 60;
        // The mains tone with the odd harmonics a transformer adds.
        return add_below(clean, how.db, [=](int i) {
            const double t = i / 44100.0;
            // The three sines have an RMS of about 0.75 together; 1.2 lifts it to about 0.9.
            return 1.2 * (std::sin(two_pi * f * t) + 0.3 * std::sin(two_pi * 3 * f * t) +
                          0.15 * std::sin(two_pi * 5 * f * t));
        });
    }
    case degradation::dither: {
        // One step of triangular dither everywhere, the gaps of digital silence included.
        sample out;
        for (int i = 0; i < clean.getLength(); ++i) {
            // The sum of two halved uniforms lies between -1 and 1 and is rounded to -1, 0 or 1.
            // About one pair in eight moves up and one in eight down, both channels alike.
            const int d = static_cast<int>(std::lround(noise.uniform() * 0.5 + noise.uniform() * 0.5));
            out.add_pair(clean.getLeft(i) + d, clean.getRight(i) + d);
        }
        return out;
    }
    case degradation::music_bed:
        return add_below(clean, how.db, plucked_bed_at);
    case degradation::chord_bed:
        return add_below(clean, how.db, chord_bed_at);
    case degradation::mp3: {
        // A room's noise differs between two microphones: the codec must spend its bits on both.
        const double scale = rms(clean) * std::pow(10.0, -how.db / 20.0);
        sample noisy;
        for (int i = 0; i < clean.getLength(); ++i) {
            const auto mix = [&](int x) {
                return static_cast<int>(
                    std::clamp(std::lround(x + noise.gaussian() * scale), -32768L, 32767L));
            };
            // Mixed in a statement of its own: the order in which arguments are evaluated is
            // unspecified, so two draws within one call could swap channels between compilers.
            const int l = mix(clean.getLeft(i));
            noisy.add_pair(l, mix(clean.getRight(i)));
        }
        return through_mp3(noisy);
    }
    }
    return clean;
}

} // namespace yammo
