#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "audio/big_buffer.h"

// Stereo audio: one left and one right value per pair, both channels always equally long. Every value
// is 16-bit, as everything decoded, converted or spliced is: an hour is held in the size of its file.
class sample {
  public:
    using value = std::int16_t;

    sample() = default;
    sample(const sample&) = default;
    sample(sample&&) = default;
    sample& operator=(sample&&) = default;
    ~sample() = default;

    int getLength() const { return static_cast<int>(left.size()); }
    int getLeft(int i) const { return left[static_cast<std::size_t>(i)]; }
    int getRight(int i) const { return right[static_cast<std::size_t>(i)]; }
    const value* left_values() const { return left.data(); }
    const value* right_values() const { return right.data(); }

    // Copies length + 1 pairs starting at position into destination (after its first pair, which
    // is kept) and moves position past them; a stretch past the end continues from the start.
    void snip(sample& destination, int& position, int length) const;

    void append(sample other);
    // Adds `count` pairs of `source` from `start` on, which must lie inside it.
    void append_from(const sample& source, int start, int count) {
        const auto from = static_cast<std::size_t>(start);
        const auto to = from + static_cast<std::size_t>(count);
        left.insert(left.end(), source.left.begin() + static_cast<std::ptrdiff_t>(from),
                    source.left.begin() + static_cast<std::ptrdiff_t>(to));
        right.insert(right.end(), source.right.begin() + static_cast<std::ptrdiff_t>(from),
                     source.right.begin() + static_cast<std::ptrdiff_t>(to));
    }

    void add_pair(int l, int r) {
        left.push_back(static_cast<value>(l));
        right.push_back(static_cast<value>(r));
    }
    // Adds n pairs and hands out where their values go.
    std::pair<value*, value*> grow(std::size_t n) {
        const std::size_t at = left.size();
        left.resize(at + n);
        right.resize(at + n);
        return {left.data() + at, right.data() + at};
    }
    // Where the last n pairs' values are, for a caller that reshapes what it has just added.
    std::pair<value*, value*> last(std::size_t n) {
        return {left.data() + left.size() - n, right.data() + right.size() - n};
    }
    void clear() {
        left.clear();
        right.clear();
    }
    void reserve(std::size_t pairs) {
        left.reserve(pairs);
        right.reserve(pairs);
    }

  private:
    using channel = std::vector<value, big_buffer_allocator<value>>;
    channel left;
    channel right;
};
