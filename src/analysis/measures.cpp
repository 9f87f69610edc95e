#include "analysis/measures.h"

#include <algorithm>
#include <array>

#include "analysis/block_measures.h"

namespace yammo {

namespace {

constexpr int min_length = 6;
constexpr float frequency_limit = 8000.0F;

// Steps between neighbours of strictly opposite sign in the left channel of n interleaved pairs; a 0 on
// either side never counts.
int count_crossings(const sample::value* pairs, int n) {
    // Signs differ and neither side is 0: written without branches so that it vectorises.
    std::uint32_t count = 0;
    for (int i = 1; i < n; ++i) {
        const std::int32_t before = pairs[2 * (i - 1)];
        const std::int32_t now = pairs[2 * i];
        count += static_cast<std::uint32_t>(((before ^ now) < 0) & (before != 0) & (now != 0));
    }
    return static_cast<int>(count);
}

// Beyond the bound on either side: v + bound, as an unsigned number, is above 2 * bound. The unsigned
// comparison is made as a signed one on values shifted by 2^31, so it vectorises into one add and one
// compare per value, and holds for every 32-bit value.
class loudness {
  public:
    explicit loudness(int amplitude_bound)
        : shift(static_cast<std::uint32_t>(amplitude_bound) + 0x80000000U),
          limit(static_cast<std::int32_t>(2 * static_cast<std::uint32_t>(amplitude_bound) + 0x80000000U)) {}
    bool operator()(std::int32_t v) const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + shift) > limit;
    }

  private:
    std::uint32_t shift;
    std::int32_t limit;
};

// Whether any value of n interleaved pairs, in either channel, is loud.
bool any_loud(const sample::value* pairs, int n, const loudness is_loud) {
    // In blocks, so that the common case (loud early on) stops soon and the rest vectorises.
    constexpr int block = 128;
    const int values = 2 * n;
    int i = 0;
    for (; i + block <= values; i += block) {
        int loud = 0; // a count rather than a flag: a compare and a subtract per four values
        for (int k = i; k < i + block; ++k) {
            loud += static_cast<int>(is_loud(pairs[k]));
        }
        if (loud != 0) {
            return true;
        }
    }
    for (; i < values; ++i) {
        if (is_loud(pairs[i])) {
            return true;
        }
    }
    return false;
}

float frequency(int crossings, int n, int rate) {
    if (n == 0) {
        return 0.0F; // no time has passed, so nothing oscillated
    }
    const auto half = static_cast<float>(crossings / 2.0);
    const auto seconds = static_cast<float>(n / static_cast<double>(rate));
    return half / seconds;
}

// The blocks, where they were measured on this view's input as this rule tests it.
const block_measures* blocks_for(const stretch_view& v, const silence_rule& rule) {
    const block_measures* b = rule.blocks;
    return b != nullptr && b->input == &v.input && b->amplitude_bound == rule.amplitude_bound ? b : nullptr;
}

int view_crossings(const stretch_view& v, const block_measures* blocks = nullptr) {
    const sample::value* pairs = v.input.pair_values() + 2 * static_cast<std::ptrdiff_t>(v.start);
    int count = blocks != nullptr ? blocks->crossings(v.start, v.count) : count_crossings(pairs, v.count);
    if (v.has_lead && v.count > 0) {
        count += count_crossings(std::array<sample::value, 4>{static_cast<sample::value>(v.lead_left),
                                                              static_cast<sample::value>(v.lead_right),
                                                              pairs[0], pairs[1]}
                                     .data(),
                                 2);
    }
    return count;
}

} // namespace

// A whole buffer as a view: all its pairs with nothing in front, or, for what a snip left (a kept
// first pair and the stretch it shows of another buffer), that stretch with the pair in front.
template <class Measure> auto measure_whole(const sample& buffer, Measure measure) {
    const sample::layout w = buffer.where();
    if (w.source == nullptr) {
        return measure(stretch_view{buffer, false, 0, 0, 0, buffer.getLength()});
    }
    if (w.held <= 1) {
        const bool lead = w.held == 1;
        return measure(stretch_view{*w.source, lead, lead ? buffer.getLeft(0) : 0,
                                    lead ? buffer.getRight(0) : 0, w.start, w.count});
    }
    sample owned;
    owned.set_rate(buffer.rate());
    owned.append(buffer);
    return measure(stretch_view{owned, false, 0, 0, 0, owned.getLength()});
}

float calcFrequency(const sample& buffer) {
    return measure_whole(buffer, [](const stretch_view& v) { return calcFrequency(v); });
}

bool silent(const sample* buffer) {
    return silent(buffer, silence_rule{});
}

bool silent(const sample* buffer, const silence_rule& rule) {
    return measure_whole(*buffer, [&rule](const stretch_view& v) { return silent(v, rule); });
}

float calcFrequency(const stretch_view& v) {
    return frequency(view_crossings(v), v.count + (v.has_lead ? 1 : 0), v.input.rate());
}

bool loud_in(const sample& input, int start, int count, int amplitude_bound) {
    return any_loud(input.pair_values() + 2 * static_cast<std::ptrdiff_t>(start), count,
                    loudness(amplitude_bound));
}

int crossings_in(const sample& input, int start, int count) {
    return count_crossings(input.pair_values() + 2 * static_cast<std::ptrdiff_t>(start), count);
}

bool silent(const stretch_view& v) {
    return silent(v, silence_rule{});
}

bool silent(const stretch_view& v, const silence_rule& rule) {
    if (rule.band != nullptr) {
        return v.count < min_length ||
               rule.band->peak(v.start, v.start + v.count - 1) <= rule.amplitude_bound;
    }
    const int n = v.count + (v.has_lead ? 1 : 0);
    if (n < min_length) {
        return true;
    }
    const loudness is_loud(rule.amplitude_bound);
    const block_measures* blocks = blocks_for(v, rule);
    const bool loud =
        (v.has_lead && (is_loud(v.lead_left) || is_loud(v.lead_right))) ||
        (blocks != nullptr
             ? blocks->loud(v.start, v.count)
             : any_loud(v.input.pair_values() + 2 * static_cast<std::ptrdiff_t>(v.start), v.count, is_loud));
    if (!loud) {
        return true;
    }
    return frequency(view_crossings(v, blocks), n, v.input.rate()) > frequency_limit;
}

float calcFrequency(const stretch_view& v, const silence_rule& rule) {
    if (rule.band == nullptr) {
        return frequency(view_crossings(v, blocks_for(v, rule)), v.count + (v.has_lead ? 1 : 0),
                         v.input.rate());
    }
    if (v.count <= 0) {
        return 0.0F;
    }
    const speech_band& band = *rule.band;
    const int last = v.start + v.count - 1;
    return frequency(crossings_beyond(band.values(), band.from(v.start), band.to(last), rule.hysteresis),
                     v.count, v.input.rate());
}

} // namespace yammo
