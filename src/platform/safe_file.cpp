#include "platform/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error.h"

namespace yammo {

namespace {

std::string errno_text() {
    return std::strerror(errno);
}

} // namespace

std::string folder_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

std::string link_end(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) {
            break;
        }
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p.string();
}

std::string name_in_folder(const std::string& path, const struct stat& folder) {
    const std::string end = link_end(path);
    struct stat st {};
    if (::stat(folder_of(end).c_str(), &st) != 0 || st.st_dev != folder.st_dev ||
        st.st_ino != folder.st_ino) {
        return "";
    }
    return std::filesystem::path(end).filename().string();
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) {
        return true;
    }
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec) && !ec;
}

bool is_standard_output(const std::string& path) {
    struct stat named {};
    struct stat out {};
    return path == "-" || (::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
                           named.st_dev == out.st_dev && named.st_ino == out.st_ino);
}

output_target examine_output(const std::string& path, existing how) {
    output_target t;
    t.path = path;
    if (path == "-") {
        t.direct = true; // standard output, whatever it is connected to
        return t;
    }
    struct stat st {};
    // A pipe, terminal or device, however it is reached (/dev/stdout is a link to a pipe's name that
    // only the kernel can follow), is written straight to, by the name given.
    if (how == existing::replaced && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode)) {
        t.written = path;
        t.exists = true;
        t.direct = true;
        if (::access(path.c_str(), W_OK) != 0) {
            throw yammo_error(path, "cannot write: " + errno_text());
        }
        return t;
    }
    if (how == existing::refused) {
        // Nothing at all may stand there: no file, no link, no FIFO.
        if (::lstat(path.c_str(), &st) == 0) {
            throw yammo_error(path, "exists already; yammo makes this file new and writes over nothing");
        }
        t.written = path;
    } else {
        t.written = link_end(path);
    }
    if (::stat(t.written.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            throw yammo_error(path, "is a folder; the output needs a file name");
        }
        t.exists = true;
        t.direct = !S_ISREG(st.st_mode);
        t.mode = st.st_mode & 07777;
        t.owner = st.st_uid;
        t.group = st.st_gid;
        if (::access(t.written.c_str(), W_OK) != 0) {
            throw yammo_error(path, "cannot write: " + errno_text());
        }
        if (t.direct) {
            return t;
        }
    } else if (errno != ENOENT) {
        throw yammo_error(path, "cannot write: " + errno_text());
    }
    // A new file goes in beside the old one, so its folder must take one.
    const std::string folder = folder_of(t.written);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw yammo_error(path,
                          "cannot write: " +
                              std::string(errno != 0 && errno != EEXIST ? errno_text() : "Not a directory"));
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw yammo_error(path, "cannot write: " + errno_text());
    }
    return t;
}

safe_file::safe_file(const std::string& path, existing how) : target(examine_output(path, how)), how(how) {
    if (path == "-") {
        fd = ::dup(STDOUT_FILENO);
        if (fd < 0) {
            throw yammo_error("standard output", "cannot write: " + errno_text());
        }
        return;
    }
    if (target.direct) {
        fd = ::open(target.written.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            throw yammo_error(path, "cannot write: " + errno_text());
        }
        return;
    }
    const std::string folder = folder_of(target.written);
    // mkstemp and O_TMPFILE make the file private: give it the mode of the file it replaces, or the
    // one a plainly created file would get; and the replaced file's owner and group where the process
    // may.
    mode_t mode = target.mode;
    if (!target.exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A file with no name until it is complete: whatever ends the process, even SIGKILL, leaves nothing.
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        ::close(fd); // without /proc it could never be given its name
        fd = -1;
    }
    if (fd < 0) {
        // A file system that cannot make one gets a named temporary, removed by any signal that ends
        // the process. A short name of its own, whatever the length of the target's.
        temp = (std::filesystem::path(folder) / ".yammo-XXXXXX").string();
        fd = mkstemp(temp.data());
        if (fd < 0) {
            throw yammo_error(path, "cannot write: " + errno_text());
        }
        cleanup = std::make_unique<remove_on_interrupt>(temp);
    }
    unnamed = temp.empty();
    if (::fchmod(fd, mode) != 0) {
        fail("cannot write");
    }
    if (target.exists) {
        [[maybe_unused]] const int ignored = ::fchown(fd, target.owner, target.group);
    }
}

safe_file::~safe_file() {
    if (fd >= 0) {
        ::close(fd);
        if (!temp.empty()) {
            ::unlink(temp.c_str());
        }
    }
}

void safe_file::fail(const std::string& what) {
    const std::string reason = what + ": " + errno_text();
    ::close(fd);
    fd = -1;
    if (!temp.empty()) {
        ::unlink(temp.c_str());
    }
    throw yammo_error(target.path, reason);
}

void safe_file::write(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t w = ::write(fd, p, count);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            fail("cannot write");
        }
        p += w;
        count -= static_cast<std::size_t>(w);
        written += static_cast<std::uint64_t>(w);
    }
    // The disk starts on what has been written while more is made, so that the final fsync has
    // little left to wait for. Only a hint: where it is not supported, fsync does it all.
    if (replaces() && written - handed_to_disk >= hand_over_every) {
        ::sync_file_range(fd, static_cast<off_t>(handed_to_disk),
                          static_cast<off_t>(written - handed_to_disk), SYNC_FILE_RANGE_WRITE);
        handed_to_disk = written;
        // A disk slower than the writing would otherwise have all of the backlog left for the fsync:
        // the writing waits for what is further behind than a few hand-overs, and the disk stays busy
        // with those.
        if (handed_to_disk - on_disk > most_in_flight) {
            const std::uint64_t until = handed_to_disk - most_in_flight;
            ::sync_file_range(fd, static_cast<off_t>(on_disk), static_cast<off_t>(until - on_disk),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
            on_disk = until;
        }
    }
}

void safe_file::write_at(std::uint64_t offset, const void* bytes, std::size_t count) {
    if (offset > written) {
        const std::vector<char> gap(static_cast<std::size_t>(offset - written), 0);
        write(gap.data(), gap.size());
    }
    const auto* p = static_cast<const char*>(bytes);
    // Over what is there already, in place; what runs past the end is written on as usual.
    const auto again = static_cast<std::size_t>(std::min<std::uint64_t>(count, written - offset));
    for (std::size_t done = 0; done < again;) {
        const ssize_t w = ::pwrite(fd, p + done, again - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            fail("cannot write");
        }
        done += static_cast<std::size_t>(w);
    }
    if (count > again) {
        write(p + again, count - again);
    }
}

std::size_t safe_file::read_at(std::uint64_t offset, void* to, std::size_t count) {
    ssize_t n = 0;
    do {
        n = ::pread(fd, to, count, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        fail("cannot read back");
    }
    return static_cast<std::size_t>(n);
}

void safe_file::commit() {
    sync();
    place();
    sync_folder();
}

void safe_file::hand_over_rest() {
    if (replaces() && written > handed_to_disk) {
        ::sync_file_range(fd, static_cast<off_t>(handed_to_disk),
                          static_cast<off_t>(written - handed_to_disk), SYNC_FILE_RANGE_WRITE);
        handed_to_disk = written;
    }
}

void safe_file::sync() {
    // A pipe or a terminal cannot be synced; what it was handed is all there is to do.
    if (::fsync(fd) != 0 && !(target.direct && (errno == EINVAL || errno == EROFS || errno == ENOTSUP))) {
        fail("cannot write");
    }
}

bool safe_file::sync_file_system() {
    return ::syncfs(fd) == 0;
}

dev_t safe_file::file_system() const {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_dev : dev_t{0};
}

void safe_file::place() {
    if (unnamed && how == existing::refused) {
        // Linked in under its own name, which fails if anything has come to stand there meanwhile.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.written.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            fail("cannot write");
        }
    } else if (unnamed) {
        give_name();
    }
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) {
        const std::string reason = "cannot write: " + errno_text();
        if (!temp.empty()) {
            ::unlink(temp.c_str());
        }
        throw yammo_error(target.path, reason);
    }
    if (!replaces()) {
        return;
    }
    if (!temp.empty()) {
        // A named temporary takes the target's name without replacing anything (link fails where a
        // name stands), or in one step over the file it replaces.
        const bool placed = how == existing::refused ? ::link(temp.c_str(), target.written.c_str()) == 0
                                                     : std::rename(temp.c_str(), target.written.c_str()) == 0;
        const std::string reason = placed ? "" : "cannot write: " + errno_text();
        if (!placed || how == existing::refused) {
            ::unlink(temp.c_str());
        }
        if (!placed) {
            throw yammo_error(target.path, reason);
        }
        cleanup.reset(); // the temporary name is gone: its slot is free for another file's
    }
}

void safe_file::sync_folder() const {
    if (!replaces()) {
        return;
    }
    // The new name itself must reach the disk too.
    const int folder = ::open(folder_of(target.written).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void safe_file::give_name() {
    // The unnamed file gets a name beside its target, by way of /proc, which needs no privilege; the
    // rename then puts it in place in one step. Until the rename, a signal that ends the process
    // removes it.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const std::string folder = folder_of(target.written);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // Not the program's own random draws, which a seed makes repeatable.
        const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
        std::snprintf(name, sizeof name, ".yammo-%06x",
                      static_cast<unsigned>((tick ^ (::getpid() << 8) ^ attempt) & 0xFFFFFF));
        const std::string candidate = (std::filesystem::path(folder) / name).string();
        cleanup = std::make_unique<remove_on_interrupt>(candidate, [&] {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
        });
        if (cleanup->made()) {
            temp = candidate;
            return;
        }
        cleanup.reset();
        if (errno != EEXIST) {
            fail("cannot write");
        }
    }
    errno = EEXIST;
    fail("cannot write");
}

namespace {

// A descriptor closed when it goes out of scope.
struct open_descriptor {
    explicit open_descriptor(int fd) : fd(fd) {}
    int fd;
    open_descriptor(const open_descriptor&) = delete;
    open_descriptor& operator=(const open_descriptor&) = delete;
    ~open_descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

void place_file_anew(const std::string& path, const std::string& content) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto fail = [&] { throw yammo_error(path, "cannot write: " + errno_text()); };
    const open_descriptor folder{::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) {
        fail();
    }
    const open_descriptor file{::openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)};
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
    if (file.fd < 0 ? errno == EOPNOTSUPP || errno == EISDIR : ::access(self.c_str(), F_OK) != 0) {
        // No unnamed file here, or no /proc to name it by: the safe writer's, which would write through
        // a link, a FIFO or a device, once nothing but a plain file stands at the name.
        struct stat st {};
        if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
            ::unlinkat(folder.fd, name.c_str(), 0) != 0) {
            fail();
        }
        write_file_safely(path, content);
        return;
    }
    if (file.fd < 0) {
        fail();
    }
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t w = ::write(file.fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            fail();
        }
        done += static_cast<std::size_t>(w);
    }
    if (::fsync(file.fd) != 0) {
        fail();
    }
    // Whatever stands at the name is unlinked, never opened, and the file linked in its place; another
    // writer may link its own in between, and then it is unlinked in turn. A moment with nothing at the
    // name costs a reader no more than a missing file does.
    for (int attempt = 0; ::linkat(AT_FDCWD, self.c_str(), folder.fd, name.c_str(), AT_SYMLINK_FOLLOW) != 0;
         ++attempt) {
        if (errno != EEXIST || attempt == 100 ||
            (::unlinkat(folder.fd, name.c_str(), 0) != 0 && errno != ENOENT)) {
            fail();
        }
    }
    ::fsync(folder.fd); // the new name itself must reach the disk too
}

void write_file_safely(const std::string& path, const std::string& content, existing how) {
    safe_file file(path, how);
    file.write(content.data(), content.size());
    file.commit();
}

} // namespace yammo
