#include "corpus/stretches.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>

#include "audio/frame_reader.h"
#include "audio/sample_rate.h"
#include "audio/source.h"
#include "error.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

// A reader whose stretches hold the very pairs the whole read at 44100 gives there: one that seeks
// exactly, at 44100, in one or two channels, as long as the recording was when it was analysed. Nothing
// for any other, or for one that cannot be opened: the whole read then says what is wrong with it.
std::unique_ptr<frame_reader> seeking_reader(const stretch_source& source) {
    std::unique_ptr<frame_reader> reader;
    try {
        reader = open_reader(source.name);
    } catch (const yammo_error&) {
        return nullptr;
    }
    const reader_abilities can = reader->abilities();
    const frame_layout shape = reader->layout();
    if (!can.seeks_exactly || !can.knows_length || shape.rate != SAMPLE_RATE || shape.channels < 1 ||
        shape.channels > 2 || shape.frames != source.pairs) {
        return nullptr;
    }
    return reader;
}

using pairs_read = std::vector<sample::value>; // a stretch's values, left and right alternating

// Reads `n` pairs from `from` on, going on from pair 0 past the end; false where the decoder cannot
// seek there or read on (a FLAC whose header's block sizes are 0 reads whole but will not seek).
bool read_stretch(frame_reader& reader, const stretch_source& source, std::int64_t from, std::int64_t n,
                  pairs_read& into) {
    into.resize(2 * static_cast<std::size_t>(n));
    std::vector<sample::value> lead_in;
    for (std::int64_t done = 0; done < n;) {
        const std::int64_t at = (from + done) % source.pairs;
        const std::int64_t take = std::min<std::int64_t>(n - done, source.pairs - at);
        // The frames before the stretch that its decoder must hear first, read and dropped.
        const auto lead = static_cast<std::size_t>(std::min<std::int64_t>(at, reader.layout().preroll));
        lead_in.resize(2 * lead);
        if (!reader.seek(at - static_cast<std::int64_t>(lead)) || reader.read(lead_in.data(), lead) != lead ||
            reader.read(into.data() + 2 * static_cast<std::size_t>(done), static_cast<std::size_t>(take)) !=
                static_cast<std::size_t>(take) ||
            reader.failed()) {
            return false;
        }
        done += take;
    }
    return true;
}

} // namespace

bool read_by_seeking(const stretch_source& source) {
    return seeking_reader(source) != nullptr;
}

drawn_stretches::drawn_stretches(const std::vector<stretch_source>& sources,
                                 const std::vector<source_stretch>& asked, int jobs) {
    for (const stretch_source& s : sources) {
        sizes.push_back(s.pairs);
    }
    std::vector<source_stretch> wanted; // each once
    for (const source_stretch& s : asked) {
        if (held.try_emplace({s.source, s.from, s.count}).second) {
            wanted.push_back(s);
        }
    }
    std::vector<pairs_read> read(wanted.size());
    std::map<int, std::vector<std::size_t>> by_source;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        by_source[wanted[k].source].push_back(k);
    }
    const std::vector<std::pair<const int, std::vector<std::size_t>>*> tasks = [&] {
        std::vector<std::pair<const int, std::vector<std::size_t>>*> all;
        for (auto& entry : by_source) {
            all.push_back(&entry);
        }
        return all;
    }();
    // The files that seek are read on several threads, since opening one (an MP3 is scanned whole to be
    // opened) costs more than its stretches; each writes only its own stretches. The others, and one that
    // would not seek to a stretch, are read whole afterwards, one at a time, so that only one recording is
    // ever held; the whole read also tells a recording that has changed since its analysis.
    std::vector<char> seeked(tasks.size(), 0);
    std::vector<std::exception_ptr> failures(tasks.size());
    std::atomic<std::size_t> next{0};
    const auto seek_some = [&] {
        for (std::size_t t; (t = next++) < tasks.size();) {
            const stretch_source& source = sources[static_cast<std::size_t>(tasks[t]->first)];
            try {
                if (const auto reader = seeking_reader(source)) {
                    const std::vector<std::size_t>& ks = tasks[t]->second;
                    seeked[t] = std::all_of(ks.begin(), ks.end(), [&](std::size_t k) {
                        return read_stretch(*reader, source, wanted[k].from, wanted[k].count, read[k]);
                    });
                }
            } catch (...) {
                failures[t] = std::current_exception();
            }
        }
    };
    const std::size_t shares =
        std::min({tasks.size(), static_cast<std::size_t>(jobs > 0 ? jobs : thread_count()),
                  static_cast<std::size_t>(thread_count())});
    parallel_for(shares, [&](std::size_t) { seek_some(); });
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        if (failures[t]) {
            std::rethrow_exception(failures[t]);
        }
        const stretch_source& source = sources[static_cast<std::size_t>(tasks[t]->first)];
        if (seeked[t] != 0 || source.pairs <= 0) {
            continue;
        }
        sample whole;
        read_recording_pairs(source.name, whole, {.keep_rate = source.converted_alone});
        if (whole.length_at_44100() != source.pairs) {
            throw yammo_error(source.name, "holds " + std::to_string(whole.length_at_44100()) +
                                               " pairs now, not the " + std::to_string(source.pairs) +
                                               " it was analysed with; has it changed since?");
        }
        const sample_stretches from_whole(whole);
        for (const std::size_t k : tasks[t]->second) {
            const source_stretch& s = wanted[k];
            std::vector<sample::value> scratch;
            const std::span<const sample::value> values = from_whole.stretch(0, s.from, s.count, scratch);
            read[k].assign(values.begin(), values.end());
        }
    }
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        held[{wanted[k].source, wanted[k].from, wanted[k].count}] = std::move(read[k]);
    }
}

std::span<const sample::value> drawn_stretches::stretch(int source, std::int64_t from, std::int64_t count,
                                                        std::vector<sample::value>& /*scratch*/) const {
    if (const auto exact = held.find({source, from, count});
        exact != held.end() && exact->second.size() == static_cast<std::size_t>(2 * count)) {
        return exact->second;
    }
    // A part of a stretch read: a stage after the splicing may ask for less than a splice read.
    for (auto at = held.lower_bound({source, 0, 0}); at != held.end() && std::get<0>(at->first) == source;
         ++at) {
        const auto [s, first, n] = at->first;
        if (first > from) {
            break;
        }
        if (from + count <= first + n && at->second.size() == static_cast<std::size_t>(2 * n)) {
            return std::span<const sample::value>(at->second)
                .subspan(static_cast<std::size_t>(2 * (from - first)), static_cast<std::size_t>(2 * count));
        }
    }
    throw std::logic_error("a stretch of recording " + std::to_string(source) + " that was not drawn");
}

std::int64_t drawn_stretches::pairs(int source) const {
    return source >= 0 && static_cast<std::size_t>(source) < sizes.size()
               ? sizes[static_cast<std::size_t>(source)]
               : 0;
}

} // namespace yammo
