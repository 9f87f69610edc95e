/*
 * Turns a null result from dlopen or dlsym into a yammo_error that carries the caller's advice.
 */
#include "platform/loaded_library.h"

#include <dlfcn.h>

#include "error.h"

namespace yammo {

// Only the pointer `name` is kept, for later errors, so its characters must outlive the object.
loaded_library::loaded_library(const char* name, int mode, const std::string& advice)
    : name(name), handle(::dlopen(name, mode)) {
    if (handle == nullptr) {
        throw yammo_error(name, "cannot be loaded" + advice);
    }
}

void* loaded_library::address_of(const char* symbol, const std::string& advice) const {
    void* address = ::dlsym(handle, symbol);
    if (address == nullptr) {
        throw yammo_error(name, std::string("has no ") + symbol + "; " + advice);
    }
    return address;
}

} // namespace yammo
