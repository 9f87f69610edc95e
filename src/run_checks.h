#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "findings.h"
#include "request/run_observer.h"
#include "synthesis/generation.h"

namespace yammo {

struct run_request;

// The warnings and refusals a run gives once its recordings are analysed, and once its output is
// planned: the same for one recording and for several, so that both say the same in the same words.
// `names` are the recordings analysed, in their order; of one, the messages name it, of several, they
// speak of "the recordings".
//
//     check_analysis(found, names, observer.as_warn_fn());  // warns; no word at all: yammo_error
//     followed = sentences_to_follow(followed, class_words, request, names);
//     plan_sentences(...); check_output_fits(output, request);

// One warning for each shortage of the whole analysis (too few pauses, no voiced word), then the
// yammo_error that ends a run with no word.
void check_analysis(const findings& f, const std::vector<std::string>& names, const warn_fn& warn);

// The sentences followed that the words' classes can speak; none is a yammo_error naming the recording
// followed.
std::vector<std::string> sentences_to_follow(const std::vector<std::string>& sentences,
                                             const class_lists& class_words, const run_request& request,
                                             const std::vector<std::string>& names);

// A yammo_error naming the output when its planning stopped past the most a WAV file holds: how far it
// got, and which length fits.
void check_output_fits(const output_plan& output, const run_request& request);

} // namespace yammo
