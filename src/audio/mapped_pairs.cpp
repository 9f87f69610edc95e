#include "audio/mapped_pairs.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "error.h"
#include "platform/mapped_file.h"
#include "platform/unnamed_file.h"

namespace yammo {

std::optional<sample> map_pairs(int fd, std::uint64_t offset, std::size_t count, const std::string& name) {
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
}

void pair_file::write(const sample& block) {
    if (block.getLength() == 0) {
        return;
    }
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

bool pair_file::place(std::int64_t count) {
    discard();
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
    if (::ftruncate(fd, static_cast<off_t>(4 * count)) != 0) {
        throw yammo_error(name, std::string("cannot make a temporary copy: ") + std::strerror(errno));
    }
    pairs = count;
    return true;
}

void pair_file::write_at(std::int64_t first, const sample::value* values, std::size_t count) {
    const auto* bytes = reinterpret_cast<const char*>(values);
    const std::size_t n = 4 * count;
    const auto at = static_cast<off_t>(4 * first);
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::pwrite(fd, bytes + done, n - done, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w < 0) {
            throw yammo_error(name, std::string("cannot make a temporary copy: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(w);
    }
}

void pair_file::discard() {
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        throw yammo_error(name, std::string("cannot make a temporary copy: ") + std::strerror(errno));
    }
    if (fd >= 0) {
        ::lseek(fd, 0, SEEK_SET);
    }
    held.clear();
    pairs = 0;
}

sample pair_file::finish() {
    if (fd < 0) {
        return std::move(held);
    }
    std::optional<sample> all = map_pairs(fd, 0, static_cast<std::size_t>(pairs), name);
    if (!all) {
        throw yammo_error(name, std::string("cannot map the temporary copy: ") + std::strerror(errno));
    }
    ::close(fd);
    fd = -1;
    return std::move(*all);
}

} // namespace yammo
