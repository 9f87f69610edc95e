#pragma once

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>

namespace yammo {

// The library is opened only when a run recognises: its BLAS reserves memory for every core as it is
// loaded, which a run that never decodes should not pay for.
struct sphinx_library {
    decltype(&::cmd_ln_init) cmd_ln_init;
    decltype(&::cmd_ln_free_r) cmd_ln_free_r;
    decltype(&::err_set_logfp) err_set_logfp;
    decltype(&::ps_args) ps_args;
    decltype(&::ps_init) ps_init;
    decltype(&::ps_free) ps_free;
    decltype(&::ps_start_utt) ps_start_utt;
    decltype(&::ps_process_raw) ps_process_raw;
    decltype(&::ps_end_utt) ps_end_utt;
    decltype(&::ps_seg_iter) ps_seg_iter;
    decltype(&::ps_seg_next) ps_seg_next;
    decltype(&::ps_seg_word) ps_seg_word;
    decltype(&::ps_seg_frames) ps_seg_frames;
    decltype(&::ps_seg_prob) ps_seg_prob;
    decltype(&::ps_get_logmath) ps_get_logmath;
    decltype(&::logmath_exp) logmath_exp;
};

// The library's functions, opened on the first call, once for the recogniser and the phone search.
const sphinx_library& sphinx();

} // namespace yammo
