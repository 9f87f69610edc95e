#pragma once

#include <atomic>
#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/safe_file.h"

namespace yammo {

// Many new files committed together, as a split's cuts are. Every few hundred are synced in one call
// for their file system (the disk and its journal wait once for all of them rather than once each) and
// named in the order added, on a thread of their own while the next are written; commit() does the rest
// and syncs their folders once. No file has a name before its data is on the disk, and one never
// committed leaves nothing. (A file that has a temporary name while it is written, where the file system
// cannot make one without, is committed at once: only one such name at a time is removed by a signal
// that ends the process.)
//
//     committed_together files;
//     files.add(std::move(file));  // a safe_file with every byte written
//     files.commit();              // throws a yammo_error at the first failure
//     files.named();               // how many, in order, are on the disk under their names
class committed_together {
  public:
    // Files are synced and named batch_size at a time; two batches open at once must stay within the
    // process's descriptors.
    explicit committed_together(std::size_t batch_size = 256) : batch_size(batch_size) {}
    committed_together(const committed_together&) = delete;
    committed_together& operator=(const committed_together&) = delete;
    ~committed_together();

    void add(std::unique_ptr<safe_file> file);
    void commit();
    std::size_t named() const { return named_count; }

  private:
    using batch = std::vector<std::unique_ptr<safe_file>>;
    const std::size_t batch_size; // 256 by default: two batches open stay well within 1024 descriptors
    void wait_behind();
    void commit_batch(batch& files);

    batch filling;
    std::future<void> behind; // the batch being committed meanwhile
    std::atomic<std::size_t> named_count{0};
    std::atomic<bool> broken{false}; // a commit failed: nothing more is named
    std::vector<std::string> folders;
};

} // namespace yammo
