#pragma once

#include <string>

namespace yammo {

// A shared library opened when a run first needs it, so that a run which does not starts without it.
// It stays open for the rest of the process.
//
//     const loaded_library lib("libfoo.so.1", RTLD_NOW | RTLD_LOCAL, "install the package libfoo1");
//     lib.find(functions.foo_open, "foo_open", "install foo 1.2 (libfoo1)");
class loaded_library {
  public:
    // A yammo_error naming the library, with `advice`, where it cannot be loaded.
    loaded_library(const char* name, int mode, const std::string& advice);

    // Points `function` at `symbol`; a yammo_error naming the library and the symbol, with `advice`,
    // where the library has no such symbol.
    template <class F> void find(F*& function, const char* symbol, const std::string& advice) const {
        function = reinterpret_cast<F*>(address_of(symbol, advice));
    }

  private:
    void* address_of(const char* symbol, const std::string& advice) const;

    const char* name;
    void* handle;
};

} // namespace yammo
