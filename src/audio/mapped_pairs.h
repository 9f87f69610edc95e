#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/sample.h"

namespace yammo {

// Pairs that live in a file's pages rather than in the process's own memory: a recording's data as it
// stands in its file, or what was decoded from one, written to an unnamed temporary file as it came.
// Either way the sample borrows a read-only mapping, and the page cache holds what it shows.
//
//     std::optional<sample> pairs = map_pairs(fd, data_offset, count, path);   // a 16-bit stereo WAV's
//     pair_file decoded(path);
//     decoded.write(block);                    // as often as there are blocks
//     sample all = decoded.finish();

// The `count` interleaved 16-bit pairs at `offset` of the open file `fd`, in the host's byte order;
// nothing when the file cannot be mapped.
std::optional<sample> map_pairs(int fd, std::uint64_t offset, std::size_t count, const std::string& name);

// Pairs written block by block to an unnamed temporary file ($TMPDIR, else /tmp), made with the first
// of them, then mapped. Where no such file can be made, the pairs are held in memory instead, as they
// were before there was a file, and warning() says why.
class pair_file {
  public:
    // `name` is the recording's, for the errors of making or writing the file.
    explicit pair_file(const std::string& name);
    ~pair_file();
    pair_file(const pair_file&) = delete;
    pair_file& operator=(const pair_file&) = delete;

    // Adds the pairs of `block`, which has no view.
    void write(const sample& block);
    std::int64_t length() const { return pairs; }
    // Room for `count` pairs, in place of anything written, to be filled by write_at in any order and
    // from several threads at once. False where no file can be made: the caller then holds them itself.
    // With `starts`, the first pair of each stretch that one thread writes (ascending), each stretch goes
    // to a file of its own, so that the threads do not queue on one file's lock; finish() maps them
    // side by side as one sample.
    bool place(std::int64_t count, const std::vector<std::int64_t>& starts = {});
    void write_at(std::int64_t first, const sample::value* values, std::size_t count);
    // Forgets everything written, for a second try by write.
    void discard();
    // Everything written, as a sample; the file goes when the last copy of that sample does.
    sample finish();
    // Why the pairs are held in memory, for a warning; empty when they went to the file.
    const std::string& warning() const { return why_held; }

  private:
    std::string name;
    int fd = -1; // made with the first pairs
    std::int64_t pairs = 0;
    sample held; // the pairs, where no file could be made
    std::string why_held;
    // The stretches placed with starts, each page-aligned: stretch k is pairs [span_at[k], span_at[k + 1])
    // (the last ends at `pairs`), at byte span_offset[k] of span_fds[k % span_fds.size()].
    std::vector<int> span_fds;
    std::vector<std::int64_t> span_at;
    std::vector<std::int64_t> span_offset;
    void close_spans();
    sample map_spans();
};

} // namespace yammo
