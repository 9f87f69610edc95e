#include "support/forward_only.h"

#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

namespace yammo {

input_source forward_only(const std::string& bytes, std::size_t head) {
    // A memory file read with read(), never with pread: the source sees a stream.
    const int fd = memfd_create("forward-only", MFD_CLOEXEC);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        throw std::runtime_error("memfd");
    }
    return input_source(fd, true, false, 0, "stream.wav", head);
}

} // namespace yammo
