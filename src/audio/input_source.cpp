#include "audio/input_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error.h"
#include "platform/unnamed_file.h"

namespace yammo {

// A file is read with pread, anywhere. A stream keeps its first bytes, so that a reader can
// go back to its start, and is otherwise read forward only: skipping ahead reads and drops the bytes.
class input_source::buffer : public std::streambuf {
  public:
    buffer(int fd, bool owned, bool seekable, std::uint64_t size, std::string name, std::size_t keep)
        : fd(fd), owned(owned), seekable(seekable), size(size), keep(keep), name(std::move(name)),
          area(1 << 16) {
        head.reserve(keep);
    }
    ~buffer() override {
        if (owned) {
            ::close(fd);
        }
    }
    buffer(const buffer&) = delete;
    buffer& operator=(const buffer&) = delete;

    const int fd;
    const bool owned;
    const bool seekable;
    std::uint64_t size;     // a file's; a stream's once it has ended within its head
    const std::size_t keep; // how many of a stream's first bytes are kept
    bool ended = false;     // a stream that has given its last byte

    // Reads until the head is full or the stream ends, so that a short stream is known whole.
    void fill_head() {
        while (!seekable && !ended && head.size() < keep) {
            take_into_head();
        }
        if (ended && fd_pos <= keep) {
            size = fd_pos;
        }
    }
    bool complete() const { return seekable || (ended && fd_pos <= keep); }

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        const std::uint64_t pos = position();
        if (seekable) {
            const ssize_t n =
                checked([&] { return ::pread(fd, area.data(), area.size(), static_cast<off_t>(pos)); });
            if (n <= 0) {
                return traits_type::eof();
            }
            show(area.data(), pos, static_cast<std::size_t>(n), 0);
            return traits_type::to_int_type(*gptr());
        }
        for (;;) {
            if (pos < head.size()) {
                show(head.data(), 0, head.size(), pos);
                return traits_type::to_int_type(*gptr());
            }
            if (ended || pos < fd_pos) {
                return traits_type::eof(); // the end, or bytes already gone by
            }
            if (fd_pos < keep) {
                take_into_head();
                continue;
            }
            const ssize_t n = checked([&] { return ::read(fd, area.data(), area.size()); });
            if (n == 0) {
                ended = true;
                return traits_type::eof();
            }
            const std::uint64_t start = fd_pos;
            fd_pos += static_cast<std::uint64_t>(n);
            if (pos < fd_pos) {
                show(area.data(), start, static_cast<std::size_t>(n), pos - start);
                return traits_type::to_int_type(*gptr());
            }
        }
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        std::int64_t base = 0;
        if (dir == std::ios_base::cur) {
            base = static_cast<std::int64_t>(position());
        } else if (dir == std::ios_base::end) {
            if (!complete()) {
                return pos_type(off_type(-1)); // a stream's end is not known until it comes
            }
            base = static_cast<std::int64_t>(size);
        }
        return seekpos(pos_type(base + off), std::ios_base::in);
    }

    pos_type seekpos(pos_type target, std::ios_base::openmode) override {
        const auto p = static_cast<std::int64_t>(off_type(target));
        if (p < 0) {
            return pos_type(off_type(-1));
        }
        const auto at = static_cast<std::uint64_t>(p);
        // Within the bytes at hand, the position just moves.
        if (eback() != nullptr && at >= area_start &&
            at <= area_start + static_cast<std::uint64_t>(egptr() - eback())) {
            setg(eback(), eback() + (at - area_start), egptr());
            return target;
        }
        if (!seekable && at >= head.size() && at < fd_pos) {
            return pos_type(off_type(-1)); // a stream's bytes already gone by
        }
        area_start = at;
        setg(area.data(), area.data(), area.data());
        return target;
    }

  private:
    std::uint64_t position() const { return area_start + static_cast<std::uint64_t>(gptr() - eback()); }
    void show(char* data, std::uint64_t start, std::size_t length, std::uint64_t at) {
        area_start = start;
        setg(data, data + at, data + length);
    }
    template <class F> ssize_t checked(F call) {
        ssize_t n = 0;
        do {
            n = call();
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            throw yammo_error(name, std::string("cannot read: ") + std::strerror(errno));
        }
        return n;
    }
    void take_into_head() {
        const std::uint64_t was = position();
        const std::size_t had = head.size();
        head.resize(keep);
        ssize_t n = 0;
        try {
            n = checked([&] { return ::read(fd, head.data() + had, keep - had); });
        } catch (...) {
            head.resize(had);
            throw;
        }
        head.resize(had + static_cast<std::size_t>(n));
        if (n == 0) {
            ended = true;
        }
        fd_pos = head.size();
        // The head may have moved in memory: the get area is set again from the position.
        area_start = was;
        setg(area.data(), area.data(), area.data());
    }

    const std::string name;
    std::vector<char> area;
    std::vector<char> head;
    std::uint64_t area_start = 0; // where the get area's first byte lies in the input
    std::uint64_t fd_pos = 0;     // a stream's bytes taken from the descriptor so far
};

input_source::input_source(int fd, bool owned, bool seekable, std::uint64_t size, const std::string& name,
                           std::size_t head)
    : buf(std::make_unique<buffer>(fd, owned, seekable, size, name, head)),
      in(std::make_unique<std::istream>(buf.get())) {
    // A read error is thrown as the yammo_error that names the file, not taken for the end.
    in->exceptions(std::ios::badbit);
    buf->fill_head();
}

input_source::~input_source() = default;
input_source::input_source(input_source&&) noexcept = default;

bool input_source::seekable() const {
    return buf->complete();
}

std::optional<std::uint64_t> input_source::size() const {
    if (!buf->complete()) {
        return std::nullopt;
    }
    return buf->size;
}

bool input_source::is_file() const {
    return buf->seekable;
}

int input_source::descriptor() const {
    return buf->fd;
}

std::string input_source::first_bytes(std::size_t n) {
    if (!buf->complete()) {
        n = std::min(n, buf->keep); // beyond the head, bytes read now could not be read again
    }
    std::istream& s = *in;
    s.clear();
    const auto was = s.tellg();
    s.seekg(0);
    std::string bytes(n, '\0');
    s.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(s.gcount()));
    s.clear();
    s.seekg(was);
    return bytes;
}

input_source open_input(const std::string& path) {
    struct stat st {};
    if (path == "-") {
        if (::fstat(0, &st) != 0) {
            throw yammo_error(path, errno == EBADF ? "standard input is closed"
                                                   : std::string("cannot read: ") + std::strerror(errno));
        }
        if (S_ISDIR(st.st_mode)) {
            throw yammo_error(path, "standard input is a folder, not a WAV file");
        }
        return {0, false, S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size), path};
    }
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw yammo_error(path, "is a folder, not a WAV file");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw yammo_error(path, std::string("cannot open: ") + std::strerror(errno));
    }
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw yammo_error(path, std::string("cannot read: ") + std::strerror(e));
    }
    return {fd, true, S_ISREG(st.st_mode), static_cast<std::uint64_t>(st.st_size), path};
}

input_source copy_to_temporary(input_source& from, const std::string& name, std::uint64_t most_bytes,
                               const std::string& too_long) {
    const int fd = make_unnamed_file(name);
    input_source copy(fd, true, true, 0, name);
    std::istream& in = from.stream();
    in.clear();
    in.seekg(0);
    std::vector<char> block(1 << 20);
    std::uint64_t total = 0;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        total += n;
        if (total > most_bytes) {
            throw yammo_error(name, too_long);
        }
        for (std::size_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, block.data() + done, n - done);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w < 0) {
                throw yammo_error(name, std::string("cannot make a temporary copy: ") + std::strerror(errno));
            }
            done += static_cast<std::size_t>(w);
        }
    }
    copy.buf->size = total;
    return copy;
}

} // namespace yammo
