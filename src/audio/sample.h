#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "audio/big_buffer.h"
#include "audio/sample_rate.h"

namespace yammo {

// Stereo audio: one left and one right value per pair, both channels always equally long. Every value
// is 16-bit, as everything decoded, converted or spliced is, and the pairs lie interleaved (L, R, L, R...)
// as in a 16-bit stereo WAV file's data, so that a mapped file's pairs are used as they stand.
//
// A sample either holds its pairs, and may grow, or borrows a read-only span of them (a mapped
// recording) that a shared keeper holds open; anything that adds pairs to a borrowed sample copies the
// span first. A sample may also end in a view of another one's pairs instead of a copy of them: that is
// what a snip of a long stretch makes, so that a window over an hour of silence costs no more than one
// over a word. The viewed sample must stay as it is while the view is in use; anything that adds pairs
// copies it first.
class sample {
  public:
    using value = std::int16_t;

    sample() = default;
    sample(const sample&) = default;
    sample(sample&&) = default;
    sample& operator=(sample&&) = default;
    ~sample() = default;

    // A sample of the `count` pairs at `pairs`, which stay readable while `keeper` lives.
    static sample borrowing(const value* pairs, std::size_t count, std::shared_ptr<const void> keeper);

    int getLength() const { return static_cast<int>(own_pairs()) + view_count; }
    int getLeft(int i) const { return at(i, 0); }
    int getRight(int i) const { return at(i, 1); }
    // The values themselves, L0, R0, L1, R1..., of a sample whose pairs are all its own (no view).
    const value* pair_values() const { return own(); }
    // Whether the pairs are a borrowed span rather than held.
    bool borrowed() const { return lent != nullptr; }
    // Pairs a second: the recording's own, as it was read; what a snip or an append makes keeps it.
    int rate() const { return rate_; }
    void set_rate(int pairs_a_second) { rate_ = pairs_a_second; }
    // How many pairs at 44100 the sample's time holds: getLength() at 44100, and as many as converting
    // it would make at another rate.
    int length_at_44100() const { return static_cast<int>(place_at_44100(getLength(), rate_)); }

    // Where a sample's pairs are: `held` pairs of its own, then `count` pairs of `source` from `start`.
    struct layout {
        int held;
        const sample* source;
        int start;
        int count;
    };
    layout where() const { return {static_cast<int>(own_pairs()), viewed, view_start, view_count}; }

    // Puts length + 1 pairs starting at position into destination (after its first pair, which
    // is kept) and moves position past them; a stretch past the end continues from the start.
    void snip(sample& destination, int& position, int length) const;

    void append(sample other);
    // Adds `count` pairs of `source` from `start` on, which must lie inside it.
    void append_from(const sample& source, int start, int count);

    void add_pair(int l, int r) {
        own_all();
        held.push_back(static_cast<value>(l));
        held.push_back(static_cast<value>(r));
    }
    // Adds n pairs and hands out where their 2n values go.
    value* grow(std::size_t n) {
        own_all();
        const std::size_t at = held.size();
        held.resize(at + 2 * n);
        return held.data() + at;
    }
    void clear() {
        held.clear();
        drop_lent();
        drop_view();
    }
    void reserve(std::size_t pairs) {
        own_all();
        held.reserve(2 * pairs);
    }

  private:
    using values = std::vector<value, big_buffer_allocator<value>>;
    static constexpr std::uint32_t view_from = 4096; // pairs

    const value* own() const { return lent != nullptr ? lent : held.data(); }
    std::size_t own_pairs() const { return lent != nullptr ? lent_pairs : held.size() / 2; }
    int at(int i, int channel) const {
        const auto k = static_cast<std::size_t>(i);
        const std::size_t mine = own_pairs();
        return k < mine ? own()[2 * k + static_cast<std::size_t>(channel)]
                        : viewed->own()[2 * (static_cast<std::size_t>(view_start) + (k - mine)) +
                                        static_cast<std::size_t>(channel)];
    }
    // Copies the borrowed and the viewed pairs in, so that the sample holds all of its pairs itself.
    void own_all();
    void drop_view() {
        viewed = nullptr;
        view_start = 0;
        view_count = 0;
    }
    void drop_lent() {
        lent = nullptr;
        lent_pairs = 0;
        keeper.reset();
    }

    values held;
    const value* lent = nullptr; // the borrowed pairs, when there are; held is then empty and no view follows
    std::size_t lent_pairs = 0;
    std::shared_ptr<const void> keeper;
    const sample* viewed = nullptr; // holds the pairs that follow the held ones, if any
    int view_start = 0;
    int view_count = 0;
    int rate_ = SAMPLE_RATE;
};

} // namespace yammo
