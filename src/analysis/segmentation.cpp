#include "analysis/segmentation.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <ostream>
#include <stdexcept>

#include "analysis/block_measures.h"
#include "analysis/measures.h"
#include "analysis/segmentation_passes.h"
#include "platform/parallel_for.h"
#include "platform/progress.h"

namespace yammo {

namespace {

using namespace segmentation_passes;

// The same window, but only remembered as the stretch of the input it holds, behind the first pair
// of the input that every snip keeps in front. The silence of each chunk is measured once and shared
// by both passes. Written into the real buffer at the end, so the result is the same in every way.
// Its places are pairs at 44100; an input at another rate is measured over the pairs of the same time.
class viewing_window {
  public:
    viewing_window(const sample& input, sample& window, const silence_rule& rule)
        : input(input), window(window), rule(rule), length(timeline_length(input)),
          chunk_silence(static_cast<std::size_t>(length / chunk_pairs) + 1, unknown) {
        if (window.getLength() != 0) {
            throw std::logic_error("the analysis starts from an empty window");
        }
    }

    bool silent() const {
        if (empty) {
            return true;
        }
        const bool whole_chunk = lead && count == chunk_pairs && start % chunk_pairs == 0;
        if (!whole_chunk) {
            return yammo::silent(view(), rule);
        }
        auto& known = chunk_silence[static_cast<std::size_t>(start / chunk_pairs)];
        if (known == unknown) {
            known = yammo::silent(view(), rule) ? 1 : 0;
        }
        return known == 1;
    }
    float frequency() const { return empty ? 0.0F : calcFrequency(view(), rule); }
    void snip(int& position, int length) {
        if (position < 0 || length < 0 || static_cast<std::int64_t>(position) + length >= this->length) {
            throw std::logic_error("a segmentation snip past the end of the input");
        }
        if (empty) {
            lead_index =
                position; // the first snip ever gives the window the first pair it keeps from then on
            if (measure_ahead) {
                measure_every_chunk();
            }
        } else {
            lead = true;
        }
        empty = false;
        start = position;
        count = length + 1;
        position += count;
        if (progress && ++snips % 4096 == 0) {
            progress(static_cast<double>(position) / this->length);
        }
    }
    void report_to(progress_fn f) { progress = std::move(f); }
    // Every whole chunk measured on the run's threads once the kept pair is known, not as the passes
    // come to it.
    void measure_chunks_ahead() { measure_ahead = true; }
    // The real window, as the same snips would have left it.
    void store() const {
        if (empty) {
            return;
        }
        int position = own(lead_index);
        if (lead) {
            input.snip(window, position, 0);
        }
        position = own(start);
        input.snip(window, position, std::max(0, own(start + count) - own(start) - 1));
    }

  private:
    static constexpr std::int8_t unknown = -1;
    void measure_every_chunk() {
        const std::size_t chunks = chunk_silence.size();
        constexpr std::size_t chunks_per_task = 1024;
        const int left = input.getLeft(own(lead_index));
        const int right = input.getRight(own(lead_index));
        parallel_for((chunks + chunks_per_task - 1) / chunks_per_task, [&](std::size_t task) {
            for (std::size_t k = task * chunks_per_task; k < std::min(chunks, (task + 1) * chunks_per_task);
                 ++k) {
                const int from = static_cast<int>(k) * chunk_pairs;
                if (from + WINDOW < length) { // where a snip of a chunk can reach
                    const int first = own(from);
                    chunk_silence[k] = yammo::silent(stretch_view{input, true, left, right, first,
                                                                  own(from + chunk_pairs) - first},
                                                     rule)
                                           ? 1
                                           : 0;
                }
            }
        });
    }
    stretch_view view() const {
        const int first = own(start);
        return {input,
                lead,
                input.getLeft(own(lead_index)),
                input.getRight(own(lead_index)),
                first,
                own(start + count) - first};
    }
    // The input's own pair at a place at 44100.
    int own(int place) const {
        return input.rate() == SAMPLE_RATE ? place
                                           : static_cast<int>(std::min<std::int64_t>(
                                                 place_at_rate(place, input.rate()), input.getLength()));
    }

    const sample& input;
    sample& window;
    silence_rule rule;
    int length; // the input's, in pairs at 44100
    bool empty = true;
    bool lead = false;  // the kept first pair (see kept_pair) stands in front of the stretch
    int lead_index = 0; // where in the input that pair comes from
    int start = 0;
    int count = 0;
    mutable std::vector<std::int8_t> chunk_silence;
    bool measure_ahead = false;
    progress_fn progress;
    unsigned snips = 0;
};

} // namespace

void locate_words_and_pauses(const sample& input, sample& window, int& position, std::vector<werd>& words,
                             std::vector<werd>& pauses, std::ostream& out, step_counter* counter,
                             const silence_rule& rule, double min_word) {
    // On several threads the chunks, and the pairs' loudness and crossings for any other stretch, are
    // measured first; the passes then decide in order. On one, each is measured as they come to it.
    block_measures blocks;
    silence_rule measured = rule;
    const bool ahead = thread_count() > 1;
    if (ahead && rule.band == nullptr) {
        measure_blocks(input, rule.amplitude_bound, blocks);
        measured.blocks = &blocks;
    }
    viewing_window w(input, window, measured);
    if (ahead) {
        w.measure_chunks_ahead();
    }
    // Each pass's counter starts as its text is printed and is erased before its "done.".
    const auto pass = [&](const std::function<void()>& run_pass) {
        if (counter != nullptr) {
            counter->restart();
            w.report_to(counter->as_function());
        }
        run_pass();
        w.report_to({});
        if (counter != nullptr) {
            counter->erase();
        }
    };
    out << words_text << std::flush;
    pass([&] { word_pass(input, w, position, words, min_word); });
    out << "done.\n" << pauses_text << std::flush;
    pass([&] { pause_pass(input, w, position, pauses); });
    w.store();
    out << "done.\n";
}

void keep_first_pair(const sample& input, sample& window) {
    if (input.getLength() > 0 && window.getLength() == 0) {
        int position = 0;
        input.snip(window, position, 0);
    }
}

void sort_fast(std::vector<werd>& records) {
    // The exchange sort inserts each record after every record of its length or less, and on the
    // way moves the first record of each longer length to the end of that length's group. So each
    // group's order is its records in input order, turned once for every shorter record that came
    // in after it had started: tracked here per group with a count, in O(n log n).
    std::vector<int> lengths;
    for (const werd& r : records) {
        lengths.push_back(r.get_length());
    }
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    const std::size_t groups = lengths.size();

    std::vector<std::size_t> seen_below_tree(groups + 1, 0); // Fenwick tree of records seen, by group
    const auto seen_below = [&](std::size_t g) {
        std::size_t count = 0;
        for (std::size_t k = g; k > 0; k -= k & (~k + 1)) {
            count += seen_below_tree[k];
        }
        return count;
    };
    struct group {
        std::deque<werd> members;
        std::size_t turns_applied = 0; // shorter records seen when the group was last brought up to date
    };
    std::vector<group> by_length(groups);
    const auto bring_up_to_date = [](group& g, std::size_t shorter_seen) {
        if (!g.members.empty()) {
            std::rotate(g.members.begin(),
                        g.members.begin() +
                            static_cast<std::ptrdiff_t>((shorter_seen - g.turns_applied) % g.members.size()),
                        g.members.end());
        }
        g.turns_applied = shorter_seen;
    };
    for (const werd& r : records) {
        const auto g = static_cast<std::size_t>(
            std::lower_bound(lengths.begin(), lengths.end(), r.get_length()) - lengths.begin());
        bring_up_to_date(by_length[g], seen_below(g));
        by_length[g].members.push_back(r);
        for (std::size_t k = g + 1; k <= groups; k += k & (~k + 1)) {
            ++seen_below_tree[k];
        }
    }
    std::size_t at = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        bring_up_to_date(by_length[g], seen_below(g));
        for (const werd& r : by_length[g].members) {
            // Only the stretches move; each place keeps its own frequency and class, as in the exchange.
            records[at].set_bounds(r.get_start(), r.get_end());
            ++at;
        }
    }
}

void sort_pauses(std::vector<werd>& pauses, bool& enough_pauses, std::ostream& out) {
    out << "sorting..." << std::flush;
    sort_fast(pauses);
    enough_pauses = pauses.size() > enough_pause_count;
    out << "done.\n";
}

} // namespace yammo
