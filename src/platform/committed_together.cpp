#include "platform/committed_together.h"

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace yammo {

committed_together::~committed_together() {
    if (behind.valid()) {
        behind.wait(); // its files, named or not, are closed with it
    }
}

void committed_together::add(std::unique_ptr<safe_file> file) {
    const std::string folder = folder_of(file->path());
    if (folders.empty() || folders.back() != folder) {
        folders.push_back(folder);
    }
    if (!file->leaves_nothing()) {
        wait_behind();
        try {
            file->commit();
        } catch (...) {
            broken = true;
            throw;
        }
        ++named_count;
        return;
    }
    // Not handed to the disk one by one: a sync_file_range each cost more than the one syncfs of the
    // batch saves, which writes the batch on its own thread while the next is made.
    filling.push_back(std::move(file));
    if (filling.size() == batch_size) {
        wait_behind();
        behind = std::async(std::launch::async,
                            [this, files = std::move(filling)]() mutable { commit_batch(files); });
        filling.clear();
    }
}

void committed_together::commit() {
    if (broken) {
        return; // what comes after a failure stays unnamed, so the named ones stay the first
    }
    wait_behind();
    commit_batch(filling);
    filling.clear();
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

void committed_together::wait_behind() {
    if (behind.valid()) {
        behind.get(); // its failure, if any, is this call's
    }
}

void committed_together::commit_batch(batch& files) {
    try {
        // One sync of each file system for the whole batch: an fsync a file would have the disk flush
        // its cache once each, though the journal holds them all after the first. Where that fails,
        // each file's own sync says which one could not be written.
        std::vector<dev_t> synced;
        bool all_synced = true;
        for (const auto& f : files) {
            const dev_t system = f->file_system();
            if (std::find(synced.begin(), synced.end(), system) != synced.end()) {
                continue;
            }
            if (!f->sync_file_system()) {
                all_synced = false;
                break;
            }
            synced.push_back(system);
        }
        if (!all_synced) {
            for (const auto& f : files) {
                f->sync();
            }
        }
        for (const auto& f : files) {
            f->place();
            ++named_count;
        }
    } catch (...) {
        broken = true;
        throw;
    }
}

} // namespace yammo
