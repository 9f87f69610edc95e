#pragma once

#include <aubio/aubio.h>

namespace yammo {

// aubio's YIN detector itself, which its public header leaves out: the F0 measure calls it without the
// pitch object's copy of every frame.
struct aubio_yinfast;

// The few functions of aubio that the F0 measure calls, from a library opened only when a run measures
// F0: aubio brings FFmpeg's libraries and theirs, well over a hundred, which every other run would load
// at its start for nothing.
//
//     const aubio_functions& a = aubio();   // the first call opens the library, or throws
//     a.new_fvec(2048);
struct aubio_functions {
    decltype(&::new_aubio_pitch) new_aubio_pitch;
    decltype(&::del_aubio_pitch) del_aubio_pitch;
    decltype(&::aubio_pitch_set_unit) aubio_pitch_set_unit;
    decltype(&::aubio_pitch_set_silence) aubio_pitch_set_silence;
    decltype(&::aubio_pitch_do) aubio_pitch_do;
    decltype(&::aubio_pitch_get_confidence) aubio_pitch_get_confidence;
    decltype(&::aubio_silence_detection) aubio_silence_detection;
    aubio_yinfast* (*new_aubio_pitchyinfast)(uint_t buffer_size);
    void (*del_aubio_pitchyinfast)(aubio_yinfast*);
    void (*aubio_pitchyinfast_do)(aubio_yinfast*, const fvec_t* input, fvec_t* out);
    smpl_t (*aubio_pitchyinfast_get_confidence)(aubio_yinfast*);
    decltype(&::new_fvec) new_fvec;
    decltype(&::del_fvec) del_fvec;
    // For the spectra at the joins of --say's takes.
    decltype(&::new_aubio_fft) new_aubio_fft;
    decltype(&::del_aubio_fft) del_aubio_fft;
    decltype(&::aubio_fft_do) aubio_fft_do;
    decltype(&::new_aubio_mfcc) new_aubio_mfcc;
    decltype(&::del_aubio_mfcc) del_aubio_mfcc;
    decltype(&::aubio_mfcc_do) aubio_mfcc_do;
    decltype(&::new_cvec) new_cvec;
    decltype(&::del_cvec) del_cvec;
};

// aubio's functions, opened once for the process. A library that cannot be loaded, or lacks one of
// them, is a yammo_error naming it and the package to install.
const aubio_functions& aubio();

} // namespace yammo
