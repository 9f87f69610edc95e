/*
 * Tries the kernel's own nameless file first and falls back to creating a named one and unlinking
 * it while the descriptor stays open.
 */
#include "platform/unnamed_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "error.h"

namespace yammo {

int make_unnamed_file(const std::string& for_whom) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    std::string name = folder + "/.yammo-input-XXXXXX";
    // Replaces the X's in `name` itself, which is how the unlink below knows the file's real name.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        throw yammo_error(for_whom,
                          "cannot make a temporary copy in " + folder + ": " + std::strerror(errno));
    }
    ::unlink(name.c_str());
    return fd;
}

} // namespace yammo
