#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/interrupt_cleanup.h"

namespace yammo {

// What stands at an output's path, and so how the output is written there.
struct output_target {
    std::string path;    // as the user named it
    std::string written; // the file that is replaced: the path, or where its symbolic link points
    bool direct = false; // a device, FIFO or socket: written straight to, never replaced
    bool exists = false;
    mode_t mode = 0; // of the file replaced, kept by the new one
    uid_t owner = 0;
    gid_t group = 0;
};

// The folder that holds `path`: "." for a bare name.
std::string folder_of(const std::string& path);

// Where a chain of symbolic links ends, even when its last link points to nothing yet.
std::string link_end(const std::string& path);

// The name the file at `path` has, or would be made under, when it lies (through its links) in the folder
// whose stat is `folder`, by device and inode; empty when it lies elsewhere.
std::string name_in_folder(const std::string& path, const struct stat& folder);

// Whether two paths name one file: by device and inode, through links, or, for a file still to be
// made, by where it would be.
bool same_file(const std::string& a, const std::string& b);

// Whether `path` is "-" or names what standard output is connected to (/dev/stdout, say).
bool is_standard_output(const std::string& path);

// Whether a file may stand at an output's path already: replaced (through a symbolic link, or written
// straight to a device), or never, for a file that must be made new, such as a cut in --split's folder.
enum class existing { replaced, refused };

// Finds out, writing nothing, whether an output can go to `path`; a folder, a link to one, a file the
// user may not write or a folder that cannot take a new file is a yammo_error naming `path`.
output_target examine_output(const std::string& path, existing how = existing::replaced);

// A file written beside its target, with no name while it is written (or, where the file system
// cannot do that, a hidden one removed by any signal that ends the process), and renamed over the
// target only once complete and on disk (the folder too): a failed, interrupted or killed write never
// leaves a half-written or temporary file, nor destroys an earlier one. A symbolic link is kept and the file
// it points to replaced; a device, FIFO or socket is written straight to.
//
//     safe_file file(path);      // examines the target and makes the temporary file
//     file.write(bytes, count);  // as often as needed; a failure throws a yammo_error naming `path`
//     file.commit();             // fsync and rename; without it the temporary file is removed
class safe_file {
  public:
    explicit safe_file(const std::string& path, existing how = existing::replaced);
    ~safe_file();
    safe_file(const safe_file&) = delete;
    safe_file& operator=(const safe_file&) = delete;

    void write(const void* bytes, std::size_t count);
    // Only where it replaces its target (seekable()): bytes written again at `offset`, within what has
    // been written or just past it, and what was written there read back, as an encoder goes back to
    // bring a header up to date. A pipe, a device or standard output cannot go back.
    bool seekable() const { return replaces(); }
    std::uint64_t size() const { return written; }
    void write_at(std::uint64_t offset, const void* bytes, std::size_t count);
    std::size_t read_at(std::uint64_t offset, void* to, std::size_t count);
    void commit();

    // The steps of commit(), for files committed together (platform/committed_together): the disk handed what
    // is left, the file synced, named, and its folder synced.
    void hand_over_rest();
    void sync();
    // Everything written to the file system that holds the file synced in one call (syncfs), which then
    // does for every file there what sync() does for one; false where it failed, and sync() tells why.
    bool sync_file_system();
    dev_t file_system() const;
    void place();
    void sync_folder() const;
    const std::string& path() const { return target.path; }
    // Whether the file has no name while it is written, so that an end of the process leaves nothing.
    bool leaves_nothing() const { return unnamed; }

  private:
    [[noreturn]] void fail(const std::string& what);
    void give_name();
    bool replaces() const { return !temp.empty() || unnamed; } // not written straight to the target

    output_target target;
    existing how;
    std::string temp;     // the named temporary file, when there is one
    bool unnamed = false; // written as an unnamed file, named only at the commit
    int fd = -1;
    static constexpr std::uint64_t hand_over_every = std::uint64_t{8} << 20;
    std::uint64_t written = 0;
    std::uint64_t handed_to_disk = 0;
    static constexpr std::uint64_t most_in_flight = std::uint64_t{32} << 20;
    std::uint64_t on_disk = 0; // written out, as far as the writing has waited for it
    std::unique_ptr<remove_on_interrupt> cleanup;
};

// The whole of `content` as the file at `path`, in a folder where others may plant names (an index
// shared by several users): made with no name and linked into place, so that however the process ends,
// even by SIGKILL, the name holds the old file, the new one or nothing, and never a temporary file.
// Whatever stands at the name is removed, never followed or written through; a folder there is a
// yammo_error naming `path`, as is any failure to write. Where the file system cannot make an unnamed
// file, a safe_file writes it, once a link, FIFO or device at the name is removed.
void place_file_anew(const std::string& path, const std::string& content);

// The whole of `content` as the file at `path`, by way of a safe_file.
void write_file_safely(const std::string& path, const std::string& content,
                       existing how = existing::replaced);

} // namespace yammo
