/*
 * Drives a sentence_planner one sentence at a time, rendering each plan to the sink and then
 * emptying its lists. The output's length is not reset with them, so it keeps the running total
 * that `largest` is compared with.
 */
#include "synthesis/streaming.h"

#include <ostream>

namespace yammo {

stream_end stream_sentences(const sample& input, sample& window, const grammar& g,
                            const class_lists& class_words, const std::vector<werd>& pauses,
                            const generation_plan& plan, std::vector<char>& sentence, const draw_fn& draw,
                            std::ostream& out, pair_sink& sink, const stream_hooks& hooks,
                            std::int64_t largest) {
    out << "starting new sentence generation...\n";
    output_plan output;
    const sample_stretches stretches(input);
    sentence_planner planner(input, window, output, g, class_words, pauses, plan, sentence, draw, out);
    const auto hand_on = [&] {
        render_output(stretches, output, sink);
        output.splices.clear(); // the rendered pieces, and the sentence ends, are no longer needed
        output.ends.clear();
        output.counted_ends.clear();
        if (hooks.sentence_written) {
            hooks.sentence_written();
        }
    };
    while (!planner.done()) {
        if (hooks.go_on && !hooks.go_on()) {
            return stream_end::stopped;
        }
        const std::int64_t before = output.length;
        planner.plan_next();
        if (largest >= 0 && output.length > largest) {
            // The sentence just planned is never rendered; setting the length back keeps it equal
            // to what the sink was given.
            output.length = before;
            return stream_end::largest;
        }
        hand_on();
    }
    // Reached only when the planner is done, not when stopped or at the largest length. The fill
    // may add pieces, which still need rendering.
    planner.fill_to_exact_length();
    if (!output.splices.empty()) {
        hand_on();
    }
    return stream_end::target;
}

} // namespace yammo
