#include "platform/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "error.h"

namespace {

std::string errno_text() {
    return std::strerror(errno);
}

} // namespace

safe_file::safe_file(const std::string& path) : path(path), temp(path + ".XXXXXX") {
    fd = mkstemp(temp.data());
    if (fd < 0) {
        throw yammo_error(path, "cannot write: " + errno_text());
    }
    cleanup = std::make_unique<remove_on_interrupt>(temp);
    // mkstemp makes the file private; give it the mode a plainly created file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) {
        fail("cannot write");
    }
}

safe_file::~safe_file() {
    if (fd >= 0) {
        ::close(fd);
        ::unlink(temp.c_str());
    }
}

void safe_file::fail(const std::string& what) {
    const std::string reason = what + ": " + errno_text();
    ::close(fd);
    fd = -1;
    ::unlink(temp.c_str());
    throw yammo_error(path, reason);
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
    }
}

void safe_file::commit() {
    if (::fsync(fd) != 0) {
        fail("cannot write");
    }
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) {
        const std::string reason = "cannot write: " + errno_text();
        ::unlink(temp.c_str());
        throw yammo_error(path, reason);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = "cannot write: " + errno_text();
        ::unlink(temp.c_str());
        throw yammo_error(path, reason);
    }
}

void write_file_safely(const std::string& path, const std::string& content) {
    safe_file file(path);
    file.write(content.data(), content.size());
    file.commit();
}
