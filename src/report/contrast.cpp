/*
 * Measures the contrast between colours, derives readable ones, and spaces labels along an axis.
 * The colour functions read "#rrggbb" into channels from 0 to 255, turn these into luminance and
 * compare the luminances; new colours go back to hex text. spread_labels stands apart and works on
 * positions only.
 */
#include "report/contrast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace yammo {

namespace {

// "#1a2b3c" gives 26, 43 and 60. Text shorter than 7 characters gives black, and so does a channel
// that is not hex give 0.
std::array<double, 3> channels_of(std::string_view colour) {
    std::array<double, 3> rgb{};
    for (std::size_t k = 0; k < 3 && colour.size() >= 7; ++k) {
        unsigned value = 0;
        std::sscanf(std::string(colour.substr(1 + 2 * k, 2)).c_str(), "%2x", &value);
        rgb[k] = value;
    }
    return rgb;
}

// Undoes the sRGB curve for each channel before weighting. The weights add up to 1, so black gives
// 0 and white 1.
double luminance(const std::array<double, 3>& rgb) {
    const auto linear = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}

// The order of the arguments does not matter. Black and white give 1.05 / 0.05 = 21.
double ratio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::string hex_of(const std::array<double, 3>& rgb) {
    // Room for "#", six digits and the closing null, which holds only while each channel rounds to
    // 0 to 255.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(std::lround(rgb[0])),
                  static_cast<unsigned>(std::lround(rgb[1])), static_cast<unsigned>(std::lround(rgb[2])));
    return text;
}

} // namespace

double contrast_ratio(std::string_view colour, std::string_view background) {
    return ratio(luminance(channels_of(colour)), luminance(channels_of(background)));
}

std::string readable_on(std::string_view colour, std::string_view background) {
    const std::array<double, 3> rgb = channels_of(colour);
    const double behind = luminance(channels_of(background));
    // A little margin over the bound, so that a browser's own rounding never takes it under.
    for (double keep = 1; keep > 0; keep -= 0.01) {
        const std::array<double, 3> darker{rgb[0] * keep, rgb[1] * keep, rgb[2] * keep};
        // The contrast is measured on the rounded hex text, since that is the colour returned.
        const std::string text = hex_of(darker);
        if (ratio(luminance(channels_of(text)), behind) >= readable_contrast + 0.1) {
            return text;
        }
    }
    return "#000000";
}

std::string over_white(std::string_view colour, double opacity) {
    const std::array<double, 3> rgb = channels_of(colour);
    // A channel of 0 at opacity 0.25 becomes 191.25, written as bf.
    const auto mixed = [&](double v) { return v * opacity + 255 * (1 - opacity); };
    return hex_of({mixed(rgb[0]), mixed(rgb[1]), mixed(rgb[2])});
}

const char* text_on(std::string_view fill) {
    return contrast_ratio("#000000", fill) >= contrast_ratio("#ffffff", fill) ? "#000000" : "#ffffff";
}

std::vector<double> spread_labels(const std::vector<double>& wanted, double width, double low, double high) {
    std::vector<double> at(wanted);
    if (at.empty()) {
        return at;
    }
    const double room = high - low;
    const double needed = width * static_cast<double>(at.size() - 1);
    // Four labels 30 wide need 90; with room for 60 the width drops to 20.
    if (needed > room) {
        width = room / static_cast<double>(std::max<std::size_t>(1, at.size() - 1)); // as far apart as fits
    }
    // Runs of labels that would touch are moved as one, centred on where its labels want to be, and kept
    // within the bounds: each new label joins the run before it for as long as the two overlap.
    struct run {
        std::size_t first;
        std::size_t count;
        double start;
    };
    std::vector<run> runs;
    // Each label votes for where its run should start, and the mean wins: labels wanted at 10 and
    // 12 with width 10 vote 10 and 2, so they land at 6 and 16. The inner max keeps clamp's upper
    // bound from falling below `low` through rounding.
    const auto placed = [&](run& r) {
        double sum = 0;
        for (std::size_t k = 0; k < r.count; ++k) {
            sum += wanted[r.first + k] - static_cast<double>(k) * width;
        }
        r.start = std::clamp(sum / static_cast<double>(r.count), low,
                             std::max(low, high - static_cast<double>(r.count - 1) * width));
    };
    for (std::size_t k = 0; k < at.size(); ++k) {
        runs.push_back({k, 1, 0});
        placed(runs.back());
        // A merged run may move left onto the one before it, so this repeats. The small tolerance
        // stops rounding from joining runs that merely touch.
        while (runs.size() > 1) {
            run& before = runs[runs.size() - 2];
            const run& last = runs.back();
            if (before.start + static_cast<double>(before.count) * width <= last.start + 1e-9) {
                break;
            }
            before.count += last.count;
            runs.pop_back();
            placed(runs.back());
        }
    }
    for (const run& r : runs) {
        for (std::size_t k = 0; k < r.count; ++k) {
            at[r.first + k] = r.start + static_cast<double>(k) * width;
        }
    }
    return at;
}

} // namespace yammo
