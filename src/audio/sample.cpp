#include "audio/sample.h"

void sample::snip(sample& destination, int& position, int length) const {
    if (destination.left.size() > 1) {
        destination.left.resize(1);
        destination.right.resize(1);
    }
    const auto size = static_cast<std::uint32_t>(left.size());
    if (size == 0 || position < 0 || length < 0) {
        return; // nothing sensible to copy; never read outside the buffer
    }
    const auto start = static_cast<std::uint32_t>(position);
    const auto count = static_cast<std::uint32_t>(length) + 1;
    if (start + static_cast<std::uint32_t>(length) < size) {
        destination.left.insert(destination.left.end(), left.begin() + start, left.begin() + start + count);
        destination.right.insert(destination.right.end(), right.begin() + start,
                                 right.begin() + start + count);
        position = static_cast<int>(start + count);
        return;
    }
    // The stretch runs past the end and continues from pair 0, as if the buffer were a ring.
    // Taken modulo the size, so that a stretch beyond the usual single wrap still stays inside.
    std::uint32_t at = start % size;
    destination.reserve(destination.left.size() + count);
    for (std::uint32_t k = 0; k < count; ++k) {
        destination.left.push_back(left[at]);
        destination.right.push_back(right[at]);
        at = at + 1 == size ? 0 : at + 1;
    }
    const std::uint64_t past_end = std::uint64_t{start} + count - size;
    position = start <= size && past_end <= size ? static_cast<int>(past_end) : static_cast<int>(at);
}

void sample::append(sample other) {
    left.insert(left.end(), other.left.begin(), other.left.end());
    right.insert(right.end(), other.right.begin(), other.right.end());
}
