#include "audio/sample.h"

namespace yammo {

void sample::own_all() {
    if (viewed == nullptr) {
        return;
    }
    const sample& source = *viewed;
    const auto from = static_cast<std::ptrdiff_t>(view_start);
    const auto to = from + view_count;
    drop_view();
    left.insert(left.end(), source.left.begin() + from, source.left.begin() + to);
    right.insert(right.end(), source.right.begin() + from, source.right.begin() + to);
}

void sample::snip(sample& destination, int& position, int length) const {
    if (destination.getLength() > 0) {
        const int first_left = destination.getLeft(0);
        const int first_right = destination.getRight(0);
        destination.drop_view();
        destination.left.assign(1, static_cast<value>(first_left));
        destination.right.assign(1, static_cast<value>(first_right));
    }
    const auto size = static_cast<std::uint32_t>(getLength());
    if (size == 0 || position < 0 || length < 0) {
        return; // nothing sensible to copy; never read outside the buffer
    }
    const auto start = static_cast<std::uint32_t>(position);
    const auto count = static_cast<std::uint32_t>(length) + 1;
    const bool inside = start + static_cast<std::uint32_t>(length) < size;
    // A long stretch inside a sample that holds its pairs is a view of them, not a copy; a short
    // one, up to a chunk or so, costs less to copy than to keep a view of.
    if (inside && viewed == nullptr && count > view_from) {
        destination.viewed = this;
        destination.view_start = static_cast<int>(start);
        destination.view_count = static_cast<int>(count);
        position = static_cast<int>(start + count);
        return;
    }
    // The stretch runs past the end and continues from pair 0, as if the buffer were a ring.
    // Taken modulo the size, so that a stretch beyond the usual single wrap still stays inside.
    std::uint32_t at = start % size;
    destination.reserve(destination.left.size() + count);
    for (std::uint32_t k = 0; k < count; ++k) {
        destination.left.push_back(static_cast<value>(getLeft(static_cast<int>(at))));
        destination.right.push_back(static_cast<value>(getRight(static_cast<int>(at))));
        at = at + 1 == size ? 0 : at + 1;
    }
    if (inside) {
        position = static_cast<int>(start + count);
        return;
    }
    const std::uint64_t past_end = std::uint64_t{start} + count - size;
    position = start <= size && past_end <= size ? static_cast<int>(past_end) : static_cast<int>(at);
}

void sample::append(sample other) {
    own_all();
    other.own_all();
    left.insert(left.end(), other.left.begin(), other.left.end());
    right.insert(right.end(), other.right.begin(), other.right.end());
}

void sample::append_from(const sample& source, int start, int count) {
    own_all();
    if (source.viewed == nullptr) {
        const auto from = static_cast<std::ptrdiff_t>(start);
        left.insert(left.end(), source.left.begin() + from, source.left.begin() + from + count);
        right.insert(right.end(), source.right.begin() + from, source.right.begin() + from + count);
        return;
    }
    reserve(left.size() + static_cast<std::size_t>(count));
    for (int k = start; k < start + count; ++k) {
        left.push_back(static_cast<value>(source.getLeft(k)));
        right.push_back(static_cast<value>(source.getRight(k)));
    }
}

} // namespace yammo
