/*
 * The first call of aubio() loads the library and looks up each function by its symbol name; later
 * calls return the same table.
 */
#include "analysis/aubio_library.h"

#include <dlfcn.h>

#include "platform/loaded_library.h"

namespace yammo {

namespace {

aubio_functions open_aubio(const char* name) {
    // RTLD_NOW resolves the functions the library itself needs while it opens, so a missing one
    // fails here and not in the middle of a measurement.
    const loaded_library library(name, RTLD_NOW | RTLD_LOCAL,
                                 ", and --pitch f0 measures with it; install the Debian package libaubio5");
    const auto find = [&library](auto& function, const char* symbol) {
        library.find(function, symbol, "install aubio 0.4 (libaubio5)");
    };
    aubio_functions a{};
    find(a.new_aubio_pitch, "new_aubio_pitch");
    find(a.del_aubio_pitch, "del_aubio_pitch");
    find(a.aubio_pitch_set_unit, "aubio_pitch_set_unit");
    find(a.aubio_pitch_set_silence, "aubio_pitch_set_silence");
    find(a.aubio_pitch_do, "aubio_pitch_do");
    find(a.aubio_pitch_get_confidence, "aubio_pitch_get_confidence");
    find(a.aubio_silence_detection, "aubio_silence_detection");
    // The header declares these four signatures by hand, so the compiler cannot check them against
    // aubio's own.
    find(a.new_aubio_pitchyinfast, "new_aubio_pitchyinfast");
    find(a.del_aubio_pitchyinfast, "del_aubio_pitchyinfast");
    find(a.aubio_pitchyinfast_do, "aubio_pitchyinfast_do");
    find(a.aubio_pitchyinfast_get_confidence, "aubio_pitchyinfast_get_confidence");
    find(a.new_fvec, "new_fvec");
    find(a.del_fvec, "del_fvec");
    find(a.new_aubio_fft, "new_aubio_fft");
    find(a.del_aubio_fft, "del_aubio_fft");
    find(a.aubio_fft_do, "aubio_fft_do");
    find(a.new_aubio_mfcc, "new_aubio_mfcc");
    find(a.del_aubio_mfcc, "del_aubio_mfcc");
    find(a.aubio_mfcc_do, "aubio_mfcc_do");
    find(a.new_cvec, "new_cvec");
    find(a.del_cvec, "del_cvec");
    return a;
}

} // namespace

const aubio_functions& aubio() {
    // If opening throws, the static stays uninitialised and the next call tries again; threads
    // arriving together wait for one opening.
    static const aubio_functions functions = open_aubio("libaubio.so.5");
    return functions;
}

} // namespace yammo
