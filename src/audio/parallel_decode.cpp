#include "audio/parallel_decode.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <soxr.h>

#include "audio/clamp16.h"
#include "audio/sample_rate.h"
#include "error.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

// Frames read and converted at a time: small enough to stay in the cache.
constexpr std::size_t block_frames = 8192;
// Frames read at a time where none are converted: the temporary file's page cache takes larger writes in
// larger pieces, which cost it less a page (the FLAC hour on 15 cores: 0.83 s at 8192, 0.53 s at 65536).
constexpr std::size_t kept_block_frames = 65536;
// Frames two neighbouring ranges both decode and compare: four MP3 frames.
constexpr std::int64_t checked_frames = 4608;
// No range shorter than this many seconds, so that a short file is not cut into slivers that cost
// more to seek and start than to decode.
constexpr double shortest_range_s = 10;
// Ranges per thread: a thread that a busy machine slows down holds up the end by a sixteenth of its
// share. On a loaded machine the hour of FLAC took 0.70 s in 4 ranges a thread, 0.39 s in 16, 0.44 s
// in 32 (of 10 s, the shortest).
constexpr int ranges_per_thread = 16;
// A converted range's length, whatever the threads: where the ranges join decides a pair's rounding,
// so the joins lie where they lie on any machine and with any --jobs, and the output with them.
constexpr double converted_range_s = 15;
// The input a range's converter hears before its first frame and after its last, so that its filter
// has settled where the range's pairs begin and end. Without it, pairs at the joins were up to 1509
// off; with 3.3 ms (the least at 48 kHz) to 200 ms, one in 2000 pairs was one step off wherever it
// lay, as the converter's float arithmetic rounds: 10 ms is three times what is needed.
constexpr double converter_margin_s = 0.01;

std::int64_t round_up(std::int64_t n, std::int64_t to) {
    return (n + to - 1) / to * to;
}

// A range of the recording's frames, and the pairs at 44100 that it gives.
struct range {
    std::int64_t first = 0; // its own frames: [first, end)
    std::int64_t end = 0;
    std::int64_t decode_from = 0; // what it decodes, margins included: [decode_from, decode_to)
    std::int64_t decode_to = 0;
    std::int64_t next_from = 0;  // where the next range's decoding starts, checked against it
    std::int64_t first_pair = 0; // its pairs at 44100: [first_pair, end_pair)
    std::int64_t end_pair = 0;
    std::vector<std::int16_t> head; // its first decoded frames
    std::vector<std::int16_t> tail; // the frames from next_from on
};

// One range's converter, libsoxr over both channels interleaved (or the one of a mono file).
class range_converter {
  public:
    range_converter(int rate, int channels) : channels(channels), ratio(double{SAMPLE_RATE} / rate) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        // The same quality as the whole recording's converter uses.
        const soxr_quality_spec_t quality = soxr_quality_spec(SAMPLE_RATE >= 4 * rate ? SOXR_LQ : SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        soxr =
            soxr_create(rate, SAMPLE_RATE, static_cast<unsigned>(channels), &error, &io, &quality, &runtime);
        if (error != nullptr) {
            throw yammo_error("", std::string("cannot convert the sample rate: ") + error);
        }
    }
    ~range_converter() { soxr_delete(soxr); }
    range_converter(const range_converter&) = delete;
    range_converter& operator=(const range_converter&) = delete;

    // Converts `frames` pairs (none: drains the filter); the values made are in `out`.
    void convert(const std::int16_t* pairs, std::size_t frames, bool draining) {
        in.resize(frames * static_cast<std::size_t>(channels));
        for (std::size_t k = 0; k < in.size(); ++k) {
            in[k] = pairs[channels == 2 ? k : 2 * k];
        }
        out.clear();
        std::size_t used = 0;
        while (draining || used < frames) {
            const std::size_t room =
                static_cast<std::size_t>(static_cast<double>(frames - used) * ratio) + 1024;
            const std::size_t at = out.size();
            out.resize(at + room * static_cast<std::size_t>(channels));
            std::size_t taken = 0;
            std::size_t made = 0;
            const soxr_error_t error =
                soxr_process(soxr, draining ? nullptr : in.data() + used * static_cast<std::size_t>(channels),
                             frames - used, &taken, out.data() + at, room, &made);
            if (error != nullptr) {
                throw yammo_error("", std::string("cannot convert the sample rate: ") + error);
            }
            out.resize(at + made * static_cast<std::size_t>(channels));
            used += taken;
            if (draining && made == 0) {
                break;
            }
        }
    }
    std::size_t made() const { return out.size() / static_cast<std::size_t>(channels); }
    // Pair k of what was made, both values.
    std::int16_t left(std::size_t k) const { return clamp16(out[k * static_cast<std::size_t>(channels)]); }
    std::int16_t right(std::size_t k) const {
        return clamp16(out[k * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channels - 1)]);
    }

  private:
    soxr_t soxr = nullptr;
    int channels;
    double ratio;
    std::vector<float> in;
    std::vector<float> out;
};

struct shared_work {
    const ranged_recording& recording;
    const pair_writer& write;
    std::vector<range> ranges;
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> done{0}; // frames of the ranges' own decoded
    std::atomic<bool> stop{false};
    std::atomic<bool> mismatch{false}; // the file held other than its declared frames
    std::mutex failure_lock;
    std::exception_ptr failure;
};

// Keeps what of `pairs` (frames from `at` on) falls in [from, from + wanted frames) of `into`.
void keep(std::vector<std::int16_t>& into, std::int64_t from, std::int64_t at, const std::int16_t* pairs,
          std::size_t n) {
    const std::int64_t lo = std::max(from, at);
    const std::int64_t hi =
        std::min(from + static_cast<std::int64_t>(into.size() / 2), at + static_cast<std::int64_t>(n));
    if (lo < hi) {
        std::copy(pairs + 2 * (lo - at), pairs + 2 * (hi - at), into.begin() + 2 * (lo - from));
    }
}

void decode_range(shared_work& work, frame_reader& reader, range& r, bool last,
                  const std::function<void()>& report) {
    const ranged_recording& rec = work.recording;
    const bool converting = rec.rate != rec.pair_rate();
    std::optional<range_converter> converter;
    if (converting) {
        converter.emplace(rec.rate, rec.mono ? 1 : 2);
    }
    const std::int64_t seek_to = std::max<std::int64_t>(0, r.decode_from - rec.preroll);
    if (!reader.seek(seek_to)) {
        work.mismatch = true;
        return;
    }
    const std::size_t block = converting ? block_frames : kept_block_frames;
    std::vector<std::int16_t> pairs(2 * block);
    std::vector<std::int16_t> converted;
    // Where the converter's next pair lies among the recording's pairs.
    std::int64_t pair_at = r.decode_from * SAMPLE_RATE / rec.rate;
    const auto put_converted = [&] {
        const std::size_t made = converter->made();
        const std::int64_t lo = std::max(pair_at, r.first_pair);
        const std::int64_t hi = std::min(pair_at + static_cast<std::int64_t>(made), r.end_pair);
        if (lo < hi) {
            converted.resize(static_cast<std::size_t>(2 * (hi - lo)));
            for (std::int64_t k = lo; k < hi; ++k) {
                const auto j = static_cast<std::size_t>(k - pair_at);
                converted[static_cast<std::size_t>(2 * (k - lo))] = converter->left(j);
                converted[static_cast<std::size_t>(2 * (k - lo) + 1)] = converter->right(j);
            }
            work.write(lo, converted.data(), static_cast<std::size_t>(hi - lo));
        }
        pair_at += static_cast<std::int64_t>(made);
    };
    std::int64_t at = seek_to;
    while (at < r.decode_to && !work.stop) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(block, r.decode_to - at));
        const std::size_t n = reader.read(pairs.data(), want);
        if (n == 0) {
            work.mismatch = true; // fewer frames than declared
            return;
        }
        // The preroll, before decode_from, is dropped.
        const std::int64_t skip =
            std::clamp<std::int64_t>(r.decode_from - at, 0, static_cast<std::int64_t>(n));
        const std::int16_t* used = pairs.data() + 2 * skip;
        const auto count = static_cast<std::size_t>(static_cast<std::int64_t>(n) - skip);
        const std::int64_t from = at + skip;
        keep(r.head, r.decode_from, from, used, count);
        keep(r.tail, r.next_from, from, used, count);
        if (converting) {
            converter->convert(used, count, false);
            put_converted();
        } else {
            const std::int64_t lo = std::max(from, r.first);
            const std::int64_t hi = std::min(from + static_cast<std::int64_t>(count), r.end);
            if (lo < hi) {
                work.write(lo, used + 2 * (lo - from), static_cast<std::size_t>(hi - lo));
            }
        }
        const std::int64_t own = std::max<std::int64_t>(
            0, std::min(from + static_cast<std::int64_t>(count), r.end) - std::max(from, r.first));
        work.done += own;
        at += static_cast<std::int64_t>(n);
        report();
    }
    if (work.stop) {
        return;
    }
    if (last) {
        // The last range reads on, to learn that nothing follows the frames the header declares.
        if (reader.read(pairs.data(), 1) != 0) {
            work.mismatch = true;
            return;
        }
        if (converting) {
            converter->convert(nullptr, 0, true);
            put_converted();
        }
    }
    if (reader.failed() || (converting && pair_at < r.end_pair)) {
        work.mismatch = true;
    }
}

void worker(shared_work& work, const std::function<void()>& report) {
    try {
        std::unique_ptr<frame_reader> reader;
        for (std::size_t k; !work.stop && (k = work.next++) < work.ranges.size();) {
            if (!reader) {
                reader = work.recording.open();
            }
            decode_range(work, *reader, work.ranges[k], k + 1 == work.ranges.size(), report);
            if (work.mismatch) {
                work.stop = true;
            }
        }
    } catch (...) {
        const std::lock_guard<std::mutex> hold(work.failure_lock);
        if (!work.failure) {
            work.failure = std::current_exception();
        }
        work.stop = true;
    }
}

std::vector<range> plan_ranges(const ranged_recording& rec, int threads) {
    // Ranges start where a frame falls exactly on a pair at 44100, so that their pairs join.
    const int to = rec.pair_rate();
    const std::int64_t step = rec.rate / std::gcd(rec.rate, to);
    const std::int64_t margin =
        rec.rate == to ? 0 : round_up(static_cast<std::int64_t>(converter_margin_s * rec.rate), step);
    const std::int64_t shortest = static_cast<std::int64_t>(shortest_range_s * rec.rate);
    const std::int64_t chosen =
        std::max(shortest, (rec.frames + threads * ranges_per_thread - 1) / (threads * ranges_per_thread));
    const std::int64_t fixed =
        rec.rate == to ? chosen : static_cast<std::int64_t>(converted_range_s * rec.rate);
    const std::int64_t length = round_up(rec.range_frames > 0 ? rec.range_frames : fixed, step);
    const std::int64_t total = converted_length(rec.frames, rec.rate, to);
    std::vector<range> ranges;
    for (std::int64_t first = 0; first < rec.frames || ranges.empty(); first += length) {
        range r;
        r.first = first;
        r.end = std::min(rec.frames, first + length);
        r.decode_from = std::max<std::int64_t>(0, first - margin);
        r.next_from = r.end - margin;
        r.decode_to = std::min(rec.frames, std::max(r.end + margin, r.next_from + checked_frames));
        r.first_pair = first * to / rec.rate;
        r.end_pair = r.end == rec.frames ? total : r.end * to / rec.rate;
        const auto checked = [&](std::int64_t from) {
            return static_cast<std::size_t>(2 *
                                            std::clamp<std::int64_t>(rec.frames - from, 0, checked_frames));
        };
        r.head.resize(checked(r.decode_from));
        if (r.end < rec.frames) {
            r.tail.resize(checked(r.next_from));
        }
        ranges.push_back(std::move(r));
    }
    return ranges;
}

} // namespace

std::int64_t converted_length(std::int64_t frames, int rate, int to) {
    // Rounded to the nearest, half up, as libsoxr ends its output.
    return (2 * frames * to + rate) / (2 * std::int64_t{rate});
}

std::vector<std::int64_t> range_first_pairs(const ranged_recording& recording, int jobs) {
    std::vector<std::int64_t> firsts;
    for (const range& r : plan_ranges(recording, jobs > 0 ? jobs : thread_count())) {
        firsts.push_back(r.first_pair);
    }
    return firsts;
}

bool decode_in_ranges(const ranged_recording& recording, int jobs, const pair_writer& write,
                      const std::function<void(double)>& progress) {
    const int threads = jobs > 0 ? jobs : thread_count();
    shared_work work{recording, write, plan_ranges(recording, threads), {}, {}, {}, {}, {}, {}};
    const auto caller = std::this_thread::get_id();
    const auto report = [&] {
        if (progress && std::this_thread::get_id() == caller && recording.frames > 0) {
            progress(std::min(1.0, static_cast<double>(work.done) / static_cast<double>(recording.frames)));
        }
    };
    // Each share takes ranges until none is left, on one reader: opening one can cost more than a range.
    const std::size_t shares = std::min(
        {static_cast<std::size_t>(threads), static_cast<std::size_t>(thread_count()), work.ranges.size()});
    parallel_for(std::max<std::size_t>(shares, 1), [&](std::size_t) { worker(work, report); });
    if (work.failure) {
        std::rethrow_exception(work.failure);
    }
    if (work.mismatch) {
        return false;
    }
    for (std::size_t k = 0; k + 1 < work.ranges.size(); ++k) {
        if (work.ranges[k].tail != work.ranges[k + 1].head) {
            return false; // a decoder that did not land where it was sent
        }
    }
    return true;
}

} // namespace yammo
