/*
 * Streams generated sentences through a chain of sinks until the writer has ended, a stop is
 * requested or the sentences stop by themselves. Pairs pass the room-tone fill if asked for, then
 * the pacing if asked for, then the counter, and reach the writer last. The chain is built from
 * the writer backwards, as each sink is given the next one by reference.
 */
#include "endless_run.h"

#include <optional>
#include <ostream>
#include <string>

#include "audio/output_format.h"
#include "audio/paced_sink.h"
#include "audio/sample_rate.h"
#include "audio/streamed_output.h"
#include "audio/wav_writer.h"
#include "platform/progress.h"
#include "platform/stop_signals.h"
#include "synthesis/room_tone_fill.h"
#include "synthesis/streaming.h"

namespace yammo {

namespace {

// Shows the time streamed behind the sentences as the pairs pass.
class counting_sink : public pair_sink {
  public:
    counting_sink(time_counter& counter, pair_sink& next) : counter(counter), next(next) {}
    void take(const value* left, const value* right, std::size_t n) override {
        next.take(left, right, n);
        passed += static_cast<std::int64_t>(n);
        counter.show(seconds_of(passed));
    }

  private:
    time_counter& counter;
    pair_sink& next;
    std::int64_t passed = 0;
};

std::int64_t stream_into(streamed_output& writer, const sample& input, const corpus& pool,
                         generated_output& made, const run_request& request, run_observer& observer) {
    const std::unique_ptr<time_counter> shown = observer.streamed(request.live_progress);
    time_counter& counter = *shown;
    counting_sink counted(counter, writer);
    std::optional<paced_sink> paced;
    if (request.realtime) {
        // Pacing sits ahead of the counter, so the time shown follows the pairs let through, not
        // those generated.
        paced.emplace(counted, [&] { return stop_requested() || writer.ended(); });
    }
    pair_sink& after_fill = paced ? static_cast<pair_sink&>(*paced) : counted;
    std::optional<room_tone_fill> fill;
    if (request.room_tone) {
        fill.emplace(*made.stretches, made.tone_source, made.tone, after_fill);
    }
    pair_sink& first = fill ? static_cast<pair_sink&>(*fill) : after_fill;

    const stream_hooks hooks{[&] {
                                 counter.erase(); // the next sentence's line comes on a clean line
                                 return !writer.ended() && !stop_requested();
                             },
                             [&] { writer.sentence_end(); }};
    const generation_plan plan = generation_plan_of(pool, made, request);
    // The limit in pairs applies only where the writer holds sizes; the others are given -1.
    const stream_end end = stream_sentences(input, made.window, made.classes, made.class_words, pool.pauses,
                                            plan, made.sentence, request.draw, observer.transcript(), first,
                                            hooks, writer.holds_sizes() ? wav_max_pairs : -1);
    // The fill finishes first because what it passes on still needs an open writer.
    if (fill && !writer.ended()) {
        fill->finish();
    }
    counter.erase();
    writer.finish();
    // Tested after finish(), so the progress line is erased and the writer finished before the
    // exception leaves.
    if (writer.lost_its_reader()) {
        throw listener_gone{};
    }
    if (end == stream_end::largest) {
        // Both figures are whole divisions, so 1.9 s of pairs reads as 1 s.
        observer.warn(request.output_name + ": stopped at " + std::to_string(writer.written() / SAMPLE_RATE) +
                      " s, the end of the last sentence that fits a WAV file (one holds " +
                      std::to_string(wav_max_pairs / SAMPLE_RATE) +
                      " s); write to a pipe (-o -) for a stream with no end");
    }
    return writer.written();
}

} // namespace

std::int64_t stream_output(const sample& input, const corpus& pool, generated_output& made,
                           const run_request& request, run_observer& observer) {
    // Declared first, so that it is in place before the writer opens and outlives it.
    const stop_on_signals stop;
    const std::unique_ptr<streamed_output> writer =
        open_streamed_output(request.format, request.output_name, request.shape, stop_requested);
    return stream_into(*writer, input, pool, made, request, observer);
}

} // namespace yammo
