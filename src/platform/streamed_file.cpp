/*
 * Writes an output straight to its final name, standard output or a device as the bytes come, with
 * no temporary file. The constructor refuses an existing regular file and opens the target,
 * write() appends until the reader has gone, and close() reports what only shows at the end. The
 * destructor merely closes the descriptor, without a sync or an error.
 */
#include "platform/streamed_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error.h"
#include "platform/safe_file.h"

namespace yammo {

namespace {

std::string stream_errno_text() {
    return std::strerror(errno);
}

} // namespace

void examine_streamed_output(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file is refused too. A link to nothing passes
    // here, but O_EXCL in the constructor refuses it.
    if (path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        throw yammo_error(path, "exists already; --endless writes its file as it goes, under its name from "
                                "the start, so it only makes a new one: remove it or name another");
    }
    examine_output(path); // a folder, a file that may not be written: refused
}

streamed_file::streamed_file(const std::string& path) : path(path) {
    if (path == "-") {
        fd = ::dup(STDOUT_FILENO);
        if (fd < 0) {
            throw yammo_error("standard output", "cannot write: " + stream_errno_text());
        }
        return;
    }
    examine_streamed_output(path);
    const output_target target = examine_output(path);
    if (target.direct) {
        fd = ::open(target.written.c_str(), O_WRONLY | O_CLOEXEC);
    } else {
        // Made new: should anything have come to stand there meanwhile, it is left alone.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        regular = true;
    }
    if (fd < 0) {
        throw yammo_error(path, "cannot write: " + stream_errno_text());
    }
}

streamed_file::~streamed_file() {
    if (fd >= 0) {
        ::close(fd);
    }
}

// Returns false once the reader has gone, and later calls then write nothing. EPIPE is seen only
// while SIGPIPE does not end the process. A short write moves p on: 300 of 1000 bytes taken leaves
// 700 for the next turn.
bool streamed_file::write(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0 && !reader_gone) {
        const ssize_t w = ::write(fd, p, count);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w < 0 && errno == EPIPE) {
            reader_gone = true; // a listener that has had enough: a normal end
            break;
        }
        if (w <= 0) {
            throw yammo_error(path == "-" ? "standard output" : path, "cannot write: " + stream_errno_text());
        }
        p += w;
        count -= static_cast<std::size_t>(w);
    }
    return !reader_gone;
}

void streamed_file::write_at(std::uint64_t offset, const void* bytes, std::size_t count) {
    // pwrite does not move the file offset, so a later write() still goes on where the last one
    // ended.
    if (::pwrite(fd, bytes, count, static_cast<off_t>(offset)) != static_cast<ssize_t>(count)) {
        throw yammo_error(path, "cannot write: " + stream_errno_text());
    }
}

void streamed_file::cut_to(std::uint64_t size) {
    [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(size));
}

void streamed_file::close() {
    const int closing = fd;
    // Cleared first, so that the destructor does not close the descriptor again when this throws.
    fd = -1;
    // Only a file made new here is synced and has its close checked; a pipe or terminal cannot be
    // synced.
    if (regular && ::fsync(closing) != 0) {
        const std::string reason = "cannot write: " + stream_errno_text();
        ::close(closing);
        throw yammo_error(path, reason);
    }
    if (::close(closing) != 0 && regular) {
        throw yammo_error(path, "cannot write: " + stream_errno_text());
    }
}

} // namespace yammo
