#include "synthesis/stretch_reader.h"

#include <algorithm>
#include <stdexcept>

namespace yammo {

std::span<const sample::value> sample_stretches::stretch(int source, std::int64_t from, std::int64_t count,
                                                         std::vector<sample::value>& scratch) const {
    const std::int64_t size = input.getLength();
    if (source != 0 || from < 0 || count < 0 || (count > 0 && from >= size)) {
        throw std::logic_error("a stretch outside the recording");
    }
    const sample::value* values = input.pair_values();
    if (from + count <= size) {
        return {values + 2 * from, static_cast<std::size_t>(2 * count)};
    }
    scratch.resize(static_cast<std::size_t>(2 * count));
    for (std::int64_t done = 0, at = from; done < count; at = 0) {
        const std::int64_t n = std::min(count - done, size - at);
        std::copy_n(values + 2 * at, 2 * n, scratch.begin() + 2 * done);
        done += n;
    }
    return scratch;
}

std::int64_t sample_stretches::pairs(int source) const {
    return source == 0 ? input.getLength() : 0;
}

} // namespace yammo
