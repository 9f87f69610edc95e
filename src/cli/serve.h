#pragma once

namespace yammo {

// `yammo serve [--port N] [OPTIONS] INPUT`: the workbench on 127.0.0.1 until Ctrl-C (or SIGTERM), its
// address and token printed; `argv[0]` is "serve". Returns the exit status.
int run_serve(int argc, const char* const* argv);

} // namespace yammo
