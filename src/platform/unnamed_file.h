#pragma once

#include <string>

namespace yammo {

// A temporary file that no name points to, so that nothing is left behind however the process ends:
// O_TMPFILE in $TMPDIR (or /tmp), or, where the file system refuses that, a named file removed at once.
// Returns its descriptor, open for reading and writing; a failure is a yammo_error naming `for_whom`.
int make_unnamed_file(const std::string& for_whom);

} // namespace yammo
