#include "corpus/stretches.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/sample_rate.h"
#include "audio/sndfile_frames.h"
#include "audio/source.h"
#include "error.h"
#include "platform/parallel_for.h"

namespace yammo {

namespace {

// A recording's own descriptor and the reader of its frames over it.
struct seekable_file {
    ~seekable_file() {
        reader.reset();
        ::close(fd);
    }
    int fd = -1;
    SF_INFO info{};
    std::unique_ptr<frame_reader> reader;
};

std::unique_ptr<seekable_file> open_seekable(const stretch_source& source) {
    auto file = std::make_unique<seekable_file>();
    file->fd = ::open(source.name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0) {
        return nullptr;
    }
    try {
        file->reader =
            open_sndfile_frames(file->fd, static_cast<std::uint64_t>(st.st_size), source.name, &file->info);
    } catch (const yammo_error&) {
        return nullptr; // read whole instead, which says what is wrong with it
    }
    const SF_INFO& info = file->info;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    // The program's own WAV reader decodes WAV files; libsndfile gives the same values for 16-bit PCM
    // alone. FLAC and MP3 are decoded by libsndfile either way, and seek to the exact frame (Ogg
    // Vorbis, measured, does not near its end).
    // An MP3 lands exactly only in stereo at 32 kHz and up, and only after a few frames decoded before
    // the stretch (its bit reservoir), as the ranges of the whole read find.
    const bool same_decoder =
        container == SF_FORMAT_FLAC ||
        (container == SF_FORMAT_MPEG && seeks_exactly(info.format, info.samplerate, info.channels)) ||
        (container == SF_FORMAT_WAV && encoding == SF_FORMAT_PCM_16);
    if (!same_decoder || info.samplerate != SAMPLE_RATE || info.channels < 1 || info.channels > 2 ||
        info.frames != source.pairs || info.seekable == 0) {
        return nullptr;
    }
    return file;
}

// A stretch's values, left and right alternating, until they go into the gathered sample in order.
using pairs_read = std::vector<sample::value>;

// Reads `n` pairs from `from` on, going on from pair 0 past the end; false where the decoder cannot
// seek there or read on (a FLAC whose header's block sizes are 0 reads whole but will not seek).
bool read_by_seeking(seekable_file& file, const stretch_source& source, int from, int n, pairs_read& into) {
    into.resize(2 * static_cast<std::size_t>(n));
    std::vector<sample::value> lead_in;
    for (int done = 0; done < n;) {
        const int at = (from + done) % source.pairs;
        const int take = std::min(n - done, source.pairs - at);
        // The frames before the stretch that its decoder must hear first, read and dropped.
        const auto lead =
            static_cast<std::size_t>(std::min<std::int64_t>(at, preroll_frames(file.info.format)));
        lead_in.resize(2 * lead);
        if (!file.reader->seek(at - static_cast<std::int64_t>(lead)) ||
            file.reader->read(lead_in.data(), lead) != lead ||
            file.reader->read(into.data() + 2 * static_cast<std::size_t>(done),
                              static_cast<std::size_t>(take)) != static_cast<std::size_t>(take) ||
            file.reader->failed()) {
            return false;
        }
        done += take;
    }
    return true;
}

} // namespace

bool seeks_exactly(const stretch_source& source) {
    return open_seekable(source) != nullptr;
}

sample gather_stretches(const std::vector<stretch_source>& sources, std::vector<source_stretch>& wanted,
                        int jobs) {
    sample gathered;
    std::int64_t total = 0;
    for (source_stretch& s : wanted) {
        s.at = static_cast<int>(total);
        total += s.count;
    }
    if (total > INT32_MAX) {
        throw yammo_error("", "the output draws on more audio than one buffer holds; ask for a shorter one");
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
                if (const auto file = open_seekable(source)) {
                    const std::vector<std::size_t>& ks = tasks[t]->second;
                    seeked[t] = std::all_of(ks.begin(), ks.end(), [&](std::size_t k) {
                        return read_by_seeking(*file, source, wanted[k].from, wanted[k].count, read[k]);
                    });
                }
            } catch (...) {
                failures[t] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> readers;
        const std::size_t threads =
            std::min<std::size_t>(tasks.size(), static_cast<std::size_t>(jobs > 0 ? jobs : cores_at_hand()));
        for (std::size_t t = 0; t < std::max<std::size_t>(threads, 1); ++t) {
            readers.emplace_back(seek_some);
        }
    }
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        if (failures[t]) {
            std::rethrow_exception(failures[t]);
        }
        const stretch_source& source = sources[static_cast<std::size_t>(tasks[t]->first)];
        if (seeked[t] != 0 || source.pairs <= 0) {
            continue;
        }
        sample whole;
        read_recording_pairs(source.name, whole);
        if (whole.getLength() != source.pairs) {
            throw yammo_error(source.name, "holds " + std::to_string(whole.getLength()) +
                                               " pairs now, not the " + std::to_string(source.pairs) +
                                               " it was analysed with; has it changed since?");
        }
        for (const std::size_t k : tasks[t]->second) {
            const source_stretch& s = wanted[k];
            read[k].resize(2 * static_cast<std::size_t>(s.count));
            for (int i = 0; i < s.count; ++i) {
                const int at = static_cast<int>((std::int64_t{s.from} + i) % source.pairs);
                read[k][2 * static_cast<std::size_t>(i)] = static_cast<sample::value>(whole.getLeft(at));
                read[k][2 * static_cast<std::size_t>(i) + 1] = static_cast<sample::value>(whole.getRight(at));
            }
        }
    }
    gathered.reserve(static_cast<std::size_t>(total));
    for (const pairs_read& values : read) {
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
            gathered.add_pair(values[i], values[i + 1]);
        }
    }
    return gathered;
}

} // namespace yammo
