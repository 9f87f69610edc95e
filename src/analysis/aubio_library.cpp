#include "analysis/aubio_library.h"

#include <string>
#include <type_traits>

#include <dlfcn.h>

#include "error.h"

namespace yammo {

namespace {

aubio_functions open_aubio(const char* name) {
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw yammo_error(name, "cannot be loaded, and --pitch f0 measures with it; install the Debian "
                                "package libaubio5");
    }
    const auto find = [handle, name](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, symbol));
        if (function == nullptr) {
            throw yammo_error(name, std::string("has no ") + symbol + "; install aubio 0.4 (libaubio5)");
        }
    };
    aubio_functions a{};
    find(a.new_aubio_pitch, "new_aubio_pitch");
    find(a.del_aubio_pitch, "del_aubio_pitch");
    find(a.aubio_pitch_set_unit, "aubio_pitch_set_unit");
    find(a.aubio_pitch_set_silence, "aubio_pitch_set_silence");
    find(a.aubio_pitch_do, "aubio_pitch_do");
    find(a.aubio_pitch_get_confidence, "aubio_pitch_get_confidence");
    find(a.new_fvec, "new_fvec");
    find(a.del_fvec, "del_fvec");
    return a;
}

} // namespace

const aubio_functions& aubio() {
    static const aubio_functions functions = open_aubio("libaubio.so.5");
    return functions;
}

} // namespace yammo
