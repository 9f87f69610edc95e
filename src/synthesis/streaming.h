#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "synthesis/generation.h"

namespace yammo {

// What a stream of sentences asks of whoever takes it, between sentences.
struct stream_hooks {
    std::function<bool()> go_on;            // false ends the stream before the next sentence
    std::function<void()> sentence_written; // after each sentence has gone to the sink
};

// Why a stream ended.
enum class stream_end { target, stopped, largest };

// Plans, renders and hands to `sink` the output one sentence at a time, keeping nothing that grows with
// its length: the sentences and pieces are those plan_sentences would plan, in the same order, until
// the target (with the target at INT64_MAX, never), until `hooks.go_on` says no, or, with `largest` at
// 0 or more, before the first sentence that would take the output past that many pairs.
stream_end stream_sentences(const sample& input, sample& window, const grammar& g,
                            const class_lists& class_words, const std::vector<werd>& pauses,
                            const generation_plan& plan, std::vector<char>& sentence, const draw_fn& draw,
                            std::ostream& out, pair_sink& sink, const stream_hooks& hooks,
                            std::int64_t largest = -1);

} // namespace yammo
