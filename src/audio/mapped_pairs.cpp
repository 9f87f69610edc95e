/*
 * Puts 16-bit stereo pairs behind a sample, either straight from a given file or by way of unnamed
 * temporary files. A pair_file is filled in one of two ways: write appends block after block at
 * the file's position, while place fixes the length first and write_at then fills any part by its
 * own offset. finish gives one sample from whichever store was used: several files mapped side by
 * side, a single mapped file, or the pairs held in memory. A pair takes 4 bytes, the factor
 * between pair counts and byte offsets throughout.
 */
#include "audio/mapped_pairs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "error.h"
#include "platform/mapped_file.h"
#include "platform/unnamed_file.h"

namespace yammo {

namespace {

// Files for stretches written at once: threads take neighbouring stretches, so that this many files
// keep them apart on any machine of fewer threads, within a fraction of the process's descriptors.
constexpr std::size_t most_span_files = 64;

[[noreturn]] void copy_failed(const std::string& name) {
    throw yammo_error(name, std::string("cannot make a temporary copy: ") + std::strerror(errno));
}

void write_all_at(int fd, const sample::value* values, std::size_t count, std::int64_t at,
                  const std::string& name) {
    const auto* bytes = reinterpret_cast<const char*>(values);
    const std::size_t n = 4 * count;
    // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. The
    // offset travels with each call, so threads sharing fd do not move a common position.
    for (std::size_t done = 0; done < n;) {
        const ssize_t w =
            ::pwrite(fd, bytes + done, n - done, static_cast<off_t>(at) + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w < 0) {
            copy_failed(name);
        }
        done += static_cast<std::size_t>(w);
    }
}

} // namespace

std::optional<sample> map_pairs(int fd, std::uint64_t offset, std::size_t count, const std::string& name) {
    // mmap refuses a length of zero, and finish takes nullopt as a failure, so no pairs must come
    // back as an empty sample.
    if (count == 0) {
        return sample();
    }
    std::shared_ptr<const mapped_file> mapped = map_read_only(fd, offset, 4 * count, name);
    if (mapped == nullptr) {
        return std::nullopt;
    }
    const auto* pairs = reinterpret_cast<const sample::value*>(mapped->bytes());
    return sample::borrowing(pairs, count, std::move(mapped));
}

pair_file::pair_file(const std::string& name) : name(name) {}

pair_file::~pair_file() {
    if (fd >= 0) {
        ::close(fd);
    }
    close_spans();
}

// An empty span_fds is also what tells write_at and finish that a single file, or memory, is in
// use.
void pair_file::close_spans() {
    for (const int f : span_fds) {
        ::close(f);
    }
    span_fds.clear();
    span_at.clear();
    span_offset.clear();
}

void pair_file::write(const sample& block) {
    if (block.getLength() == 0) {
        return;
    }
    // Making the file is tried once: after a failure why_held stays set, even through discard, and
    // later blocks go straight to memory.
    if (fd < 0 && why_held.empty()) {
        try {
            fd = make_unnamed_file(name); // only once there is something to keep
        } catch (const yammo_error& e) {
            why_held = std::string(e.what()) + "; holding the decoded recording in memory instead";
        }
    }
    if (fd < 0) {
        held.append_from(block, 0, block.getLength());
        pairs += block.getLength();
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(block.pair_values());
    const std::size_t n = 4 * static_cast<std::size_t>(block.getLength());
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w < 0) {
            throw yammo_error(name, std::string("cannot make a temporary copy: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(w);
    }
    pairs += block.getLength();
}

bool pair_file::place(std::int64_t count, const std::vector<std::int64_t>& starts) {
    discard();
    // Stretches join on page boundaries, so that their files map side by side: a thread's first pairs
    // before its first whole page go to its neighbour's file.
    const auto page_pairs = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE) / 4);
    std::vector<std::int64_t> at{0};
    for (const std::int64_t s : starts) {
        // Rounded down to a whole page. With 4096-byte pages a page is 1024 pairs, so a start of
        // 3000 joins at 2048. A start in the first page, or in the same page as the one before,
        // adds no stretch.
        const std::int64_t joint = s / page_pairs * page_pairs;
        if (joint > at.back() && joint < count) {
            at.push_back(joint);
        }
    }
    if (at.size() > 1 && why_held.empty()) {
        try {
            const std::size_t files = std::min(at.size(), most_span_files);
            std::vector<std::int64_t> file_size(files, 0);
            span_offset.resize(at.size());
            for (std::size_t k = 0; k < at.size(); ++k) {
                const std::int64_t end = k + 1 < at.size() ? at[k + 1] : count;
                // Stretches are dealt to the files in turn, each placed after what its file
                // already holds. All but the last are whole pages long, so every offset is
                // page-aligned, as mmap needs; the last may end within a page because nothing
                // follows it.
                span_offset[k] = file_size[k % files];
                file_size[k % files] += 4 * (end - at[k]);
            }
            for (std::size_t k = 0; k < files; ++k) {
                span_fds.push_back(make_unnamed_file(name));
                if (::ftruncate(span_fds.back(), static_cast<off_t>(file_size[k])) != 0) {
                    copy_failed(name);
                }
            }
            span_at = std::move(at);
            pairs = count;
            return true;
        } catch (const yammo_error&) {
            close_spans(); // one file for all of them, as below, or the reason there is none
        }
    }
    if (fd < 0 && why_held.empty()) {
        try {
            fd = make_unnamed_file(name);
        } catch (const yammo_error& e) {
            why_held = std::string(e.what()) + "; holding the decoded recording in memory instead";
        }
    }
    if (fd < 0) {
        return false;
    }
    // The full length is set now, so a pair that write_at never reaches reads as zero.
    if (::ftruncate(fd, static_cast<off_t>(4 * count)) != 0) {
        copy_failed(name);
    }
    pairs = count;
    return true;
}

void pair_file::write_at(std::int64_t first, const sample::value* values, std::size_t count) {
    if (span_fds.empty()) {
        write_all_at(fd, values, count, 4 * first, name);
        return;
    }
    while (count > 0) {
        // Finds the last stretch starting at or before first, and cuts the write at its end. With
        // stretches at 0 and 2048, 1000 pairs from 1500 become 548 in stretch 0 and 452 in stretch
        // 1.
        const auto k = static_cast<std::size_t>(std::upper_bound(span_at.begin(), span_at.end(), first) -
                                                span_at.begin() - 1);
        const std::int64_t end = k + 1 < span_at.size() ? span_at[k + 1] : pairs;
        const std::size_t n = std::min(count, static_cast<std::size_t>(end - first));
        write_all_at(span_fds[k % span_fds.size()], values, n, span_offset[k] + 4 * (first - span_at[k]),
                     name);
        first += static_cast<std::int64_t>(n);
        values += 2 * n;
        count -= n;
    }
}

void pair_file::discard() {
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        throw yammo_error(name, std::string("cannot make a temporary copy: ") + std::strerror(errno));
    }
    // Truncating leaves the file position where it was; without the seek, the next write would
    // leave a gap of zeros before its pairs.
    if (fd >= 0) {
        ::lseek(fd, 0, SEEK_SET);
    }
    close_spans();
    held.clear();
    pairs = 0;
}

sample pair_file::map_spans() {
    const std::size_t bytes = 4 * static_cast<std::size_t>(pairs);
    // Reserves one unbroken address range for all the pairs, with no access yet, so that the
    // stretches can be laid into it next to each other.
    void* region = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) {
        throw yammo_error(name, std::string("cannot map the temporary copy: ") + std::strerror(errno));
    }
    // Owns the whole range before any file is mapped into it, so a throw below unmaps the
    // stretches already laid too.
    const std::shared_ptr<const void> keeper(
        region, [bytes](const void* p) { ::munmap(const_cast<void*>(p), bytes); });
    auto* base = static_cast<char*>(region);
    for (std::size_t k = 0; k < span_at.size(); ++k) {
        const std::int64_t end = k + 1 < span_at.size() ? span_at[k + 1] : pairs;
        // MAP_FIXED replaces just this stretch's part of the reserved range, which works only
        // because its address and file offset are both page-aligned.
        if (::mmap(base + 4 * span_at[k], static_cast<std::size_t>(4 * (end - span_at[k])), PROT_READ,
                   MAP_SHARED | MAP_FIXED, span_fds[k % span_fds.size()],
                   static_cast<off_t>(span_offset[k])) == MAP_FAILED) {
            throw yammo_error(name, std::string("cannot map the temporary copy: ") + std::strerror(errno));
        }
    }
    close_spans(); // the mappings keep the files
    return sample::borrowing(reinterpret_cast<const sample::value*>(base), static_cast<std::size_t>(pairs),
                             keeper);
}

sample pair_file::finish() {
    if (!span_fds.empty()) {
        return map_spans();
    }
    if (fd < 0) {
        return std::move(held);
    }
    std::optional<sample> all = map_pairs(fd, 0, static_cast<std::size_t>(pairs), name);
    if (!all) {
        throw yammo_error(name, std::string("cannot map the temporary copy: ") + std::strerror(errno));
    }
    ::close(fd);
    // The mapping outlives the descriptor; -1 keeps the destructor from closing it a second time.
    fd = -1;
    return std::move(*all);
}

} // namespace yammo
