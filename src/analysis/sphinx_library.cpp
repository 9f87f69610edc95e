/*
 * Binds PocketSphinx at run time, filling one shared table of function pointers by symbol name, so
 * callers reach the library through that table.
 */
#include "analysis/sphinx_library.h"

#include <dlfcn.h>

#include "platform/loaded_library.h"

namespace yammo {

const sphinx_library& sphinx() {
    // Concurrent first callers wait for one initialisation; if it throws, the next call tries
    // again.
    static const sphinx_library library = [] {
        constexpr const char* name = "libpocketsphinx.so.3";
        // RTLD_NOW resolves the library's undefined functions here, not midway through a decode;
        // RTLD_GLOBAL offers its symbols to libraries loaded later.
        const loaded_library library(name, RTLD_NOW | RTLD_GLOBAL,
                                     "; install the Debian package libpocketsphinx3");
        const auto find = [&library](auto& function, const char* symbol) {
            library.find(function, symbol, "install PocketSphinx 5prealpha");
        };
        // Every pointer starts null, so a member added to the struct stays null until it gets its
        // own find line.
        sphinx_library l{};
        find(l.cmd_ln_init, "cmd_ln_init");
        find(l.cmd_ln_free_r, "cmd_ln_free_r");
        find(l.err_set_logfp, "err_set_logfp");
        find(l.ps_args, "ps_args");
        find(l.ps_init, "ps_init");
        find(l.ps_free, "ps_free");
        find(l.ps_start_utt, "ps_start_utt");
        find(l.ps_process_raw, "ps_process_raw");
        find(l.ps_end_utt, "ps_end_utt");
        find(l.ps_seg_iter, "ps_seg_iter");
        find(l.ps_seg_next, "ps_seg_next");
        find(l.ps_seg_word, "ps_seg_word");
        find(l.ps_seg_frames, "ps_seg_frames");
        find(l.ps_seg_prob, "ps_seg_prob");
        find(l.ps_get_logmath, "ps_get_logmath");
        find(l.logmath_exp, "logmath_exp");
        return l;
    }();
    return library;
}

} // namespace yammo
