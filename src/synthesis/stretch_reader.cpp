#include "synthesis/stretch_reader.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "audio/resample.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

// What the converter hears before and after a stretch, so that its filter has settled where the stretch's
// pairs begin and end: 10 ms, as the whole recording's conversion in ranges takes.
constexpr int converter_margin_ms = 10;

// `n` pairs at 44100 from `at` on of `input`, a recording at another rate, converted by `converter` from
// the pairs of the same time and the margins around them into `to`.
void convert_stretch(const sample& input, std::int64_t at, std::int64_t n, rate_converter& converter,
                     sample::value* to) {
    const int rate = input.rate();
    const std::int64_t margin = pairs_of_ms(converter_margin_ms, rate);
    // Begun where a pair of its own falls exactly on one at 44100, so that the pairs made lie where the whole
    // recording's conversion puts its own.
    const std::int64_t step = rate / std::gcd(rate, SAMPLE_RATE);
    const std::int64_t first = std::max<std::int64_t>(0, place_at_rate(at, rate) - margin) / step * step;
    const std::int64_t end = std::min<std::int64_t>(input.getLength(), place_at_rate(at + n, rate) + margin);
    sample heard;
    heard.append_from(input, static_cast<int>(first), static_cast<int>(end - first));
    sample made;
    converter.start_again();
    converter.convert(heard, made);
    converter.finish(made);
    // The converter's first pair lies where the first pair it heard does.
    const std::int64_t skip = at - place_at_44100(first, rate);
    for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t j = std::clamp<std::int64_t>(skip + k, 0, std::max(0, made.getLength() - 1));
        to[2 * k] = static_cast<sample::value>(made.getLength() > 0 ? made.getLeft(static_cast<int>(j)) : 0);
        to[2 * k + 1] =
            static_cast<sample::value>(made.getLength() > 0 ? made.getRight(static_cast<int>(j)) : 0);
    }
}

} // namespace

std::span<const sample::value> sample_stretches::stretch(int source, std::int64_t from, std::int64_t count,
                                                         std::vector<sample::value>& scratch) const {
    const std::int64_t size = input.length_at_44100();
    if (source != 0 || from < 0 || count < 0 || (count > 0 && from >= size)) {
        throw std::logic_error("a stretch outside the recording");
    }
    const bool converted = input.rate() != SAMPLE_RATE;
    if (converted) {
        if (const auto ready = prepared.find({from, count}); ready != prepared.end()) {
            return ready->second;
        }
    }
    const sample::value* values = input.pair_values();
    if (from + count <= size && !converted) {
        return {values + 2 * from, static_cast<std::size_t>(2 * count)};
    }
    scratch.resize(static_cast<std::size_t>(2 * count));
    for (std::int64_t done = 0, at = from; done < count; at = 0) {
        const std::int64_t n = std::min(count - done, size - at);
        if (converted) {
            const std::lock_guard<std::mutex> one_at_a_time(converter_lock);
            if (!converter) {
                converter = std::make_unique<rate_converter>(input.rate(), SAMPLE_RATE, 2);
            }
            convert_stretch(input, at, n, *converter, scratch.data() + 2 * done);
        } else {
            std::copy_n(values + 2 * at, 2 * n, scratch.begin() + 2 * done);
        }
        done += n;
    }
    return scratch;
}

sample_stretches::sample_stretches(const sample& input) : input(input) {}

sample_stretches::~sample_stretches() = default;

void sample_stretches::prepare(const std::vector<std::pair<std::int64_t, std::int64_t>>& wanted) {
    if (input.rate() == SAMPLE_RATE) {
        return;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> each;
    for (const auto& w : wanted) {
        if (w.second > 0 && !prepared.contains(w)) {
            prepared[w];
            each.push_back(w);
        }
    }
    // A converter a share, made once: designing its filter costs more than converting a word.
    const std::size_t shares = std::min(each.size(), static_cast<std::size_t>(thread_count()));
    parallel_for(shares, [&](std::size_t share) {
        const sample_stretches alone(input);
        std::vector<sample::value> scratch;
        for (std::size_t k = share; k < each.size(); k += shares) {
            const std::span<const sample::value> values =
                alone.stretch(0, each[k].first, each[k].second, scratch);
            prepared.at(each[k]).assign(values.begin(), values.end());
        }
    });
}

std::int64_t sample_stretches::pairs(int source) const {
    return source == 0 ? input.length_at_44100() : 0;
}

} // namespace yammo
