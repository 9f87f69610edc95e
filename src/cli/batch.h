#pragma once

namespace yammo {

// A run from the command line: no dialogue and no final wait. Returns the exit status.
int run_batch(int argc, const char* const* argv);

} // namespace yammo
