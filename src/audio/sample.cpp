#include "audio/sample.h"

namespace yammo {

sample sample::borrowing(const value* pairs, std::size_t count, std::shared_ptr<const void> keeper) {
    sample s;
    if (count > 0) {
        s.lent = pairs;
        s.lent_pairs = count;
        s.keeper = std::move(keeper);
    }
    return s;
}

void sample::own_all() {
    if (lent != nullptr) {
        const value* from = lent;
        const std::size_t n = 2 * lent_pairs;
        const std::shared_ptr<const void> kept = std::move(keeper); // the span stays readable while copied
        drop_lent();
        held.assign(from, from + n);
    }
    if (viewed == nullptr) {
        return;
    }
    const value* from = viewed->own() + 2 * static_cast<std::ptrdiff_t>(view_start);
    const auto n = 2 * static_cast<std::ptrdiff_t>(view_count);
    drop_view();
    held.insert(held.end(), from, from + n);
}

void sample::snip(sample& destination, int& position, int length) const {
    destination.rate_ = rate_;
    if (destination.getLength() > 0) {
        const int first_left = destination.getLeft(0);
        const int first_right = destination.getRight(0);
        destination.drop_view();
        destination.drop_lent();
        destination.held.assign({static_cast<value>(first_left), static_cast<value>(first_right)});
    }
    const auto size = static_cast<std::uint32_t>(getLength());
    if (size == 0 || position < 0 || length < 0) {
        return; // nothing sensible to copy; never read outside the buffer
    }
    const auto start = static_cast<std::uint32_t>(position);
    const auto count = static_cast<std::uint32_t>(length) + 1;
    const bool inside = start + static_cast<std::uint32_t>(length) < size;
    // A long stretch inside a sample whose pairs are its own is a view of them, not a copy; a short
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
    destination.held.reserve(destination.held.size() + 2 * std::size_t{count});
    for (std::uint32_t k = 0; k < count; ++k) {
        destination.held.push_back(static_cast<value>(getLeft(static_cast<int>(at))));
        destination.held.push_back(static_cast<value>(getRight(static_cast<int>(at))));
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
    if (other.viewed != nullptr) {
        other.own_all();
    }
    const value* from = other.own();
    held.insert(held.end(), from, from + 2 * other.own_pairs());
}

void sample::append_from(const sample& source, int start, int count) {
    own_all();
    if (source.viewed == nullptr) {
        const value* from = source.own() + 2 * static_cast<std::ptrdiff_t>(start);
        held.insert(held.end(), from, from + 2 * static_cast<std::ptrdiff_t>(count));
        return;
    }
    held.reserve(held.size() + 2 * static_cast<std::size_t>(count));
    for (int k = start; k < start + count; ++k) {
        held.push_back(static_cast<value>(source.getLeft(k)));
        held.push_back(static_cast<value>(source.getRight(k)));
    }
}

} // namespace yammo
