#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "audio/big_buffer.h"

namespace yammo {

// Stereo audio: one left and one right value per pair, both channels always equally long. Every value
// is 16-bit, as everything decoded, converted or spliced is: an hour is held in the size of its file.
//
// A sample may end in a view of another one's pairs instead of a copy of them: that is what a snip of a
// long stretch makes, so that a window over an hour of silence costs no more than one over a word. The
// viewed sample must stay as it is while the view is in use; anything that adds pairs copies it first.
class sample {
  public:
    using value = std::int16_t;

    sample() = default;
    sample(const sample&) = default;
    sample(sample&&) = default;
    sample& operator=(sample&&) = default;
    ~sample() = default;

    int getLength() const { return static_cast<int>(left.size()) + view_count; }
    int getLeft(int i) const { return at(left, viewed != nullptr ? viewed->left.data() : nullptr, i); }
    int getRight(int i) const { return at(right, viewed != nullptr ? viewed->right.data() : nullptr, i); }
    // The values themselves, of a sample that holds all its pairs (no view).
    const value* left_values() const { return left.data(); }
    const value* right_values() const { return right.data(); }

    // Where a sample's pairs are: `held` pairs of its own, then `count` pairs of `source` from `start`.
    struct layout {
        int held;
        const sample* source;
        int start;
        int count;
    };
    layout where() const { return {static_cast<int>(left.size()), viewed, view_start, view_count}; }

    // Puts length + 1 pairs starting at position into destination (after its first pair, which
    // is kept) and moves position past them; a stretch past the end continues from the start.
    void snip(sample& destination, int& position, int length) const;

    void append(sample other);
    // Adds `count` pairs of `source` from `start` on, which must lie inside it.
    void append_from(const sample& source, int start, int count);

    void add_pair(int l, int r) {
        if (viewed != nullptr) {
            own_all();
        }
        left.push_back(static_cast<value>(l));
        right.push_back(static_cast<value>(r));
    }
    // Adds n pairs and hands out where their values go.
    std::pair<value*, value*> grow(std::size_t n) {
        own_all();
        const std::size_t at = left.size();
        left.resize(at + n);
        right.resize(at + n);
        return {left.data() + at, right.data() + at};
    }
    // Where the last n pairs' values are, for a caller that reshapes what it has just added.
    std::pair<value*, value*> last(std::size_t n) {
        own_all();
        return {left.data() + left.size() - n, right.data() + right.size() - n};
    }
    void clear() {
        left.clear();
        right.clear();
        drop_view();
    }
    void reserve(std::size_t pairs) {
        left.reserve(pairs);
        right.reserve(pairs);
    }

  private:
    using channel = std::vector<value, big_buffer_allocator<value>>;
    static constexpr std::uint32_t view_from = 4096; // pairs

    int at(const channel& held, const value* source, int i) const {
        const auto k = static_cast<std::size_t>(i);
        return k < held.size() ? held[k] : source[static_cast<std::size_t>(view_start) + (k - held.size())];
    }
    // Copies the viewed pairs in, so that the sample holds all of its pairs itself.
    void own_all();
    void drop_view() {
        viewed = nullptr;
        view_start = 0;
        view_count = 0;
    }

    channel left;
    channel right;
    const sample* viewed = nullptr; // holds the pairs that follow the held ones, if any
    int view_start = 0;
    int view_count = 0;
};

} // namespace yammo
