#pragma once

#include <iosfwd>
#include <string>

#include "analysis/findings.h"
#include "request/run_observer.h"

namespace yammo {

struct run_objects;
struct run_request;

// A fixed --threshold between the noise floor and the loudest value, midway in dB and at least 3 dB above
// the floor; 0 when the loudest is no louder than that.
int threshold_between(int noise_floor, int loudest);

// Read off the run once its analysis is done.
findings what_was_found(const run_objects& run, const run_request& request);

// Two lines: the words and pauses with the threshold, then the class bounds.
void print_summary(const findings& f, std::ostream& out);

// Why no word was found, and what to try: the reason a run without words ends with.
std::string no_word_reason(const findings& f);

// What to change next, from the setting that gave these findings.
std::string what_to_try(const findings& f);

// One warning for each way the analysis of one recording has likely gone wrong (not like speech,
// one long word, few words), each saying what to try. Too few pauses are the whole run's to tell, as -p
// draws on every recording's.
void warn_of_degenerate_analysis(const findings& f, const std::string& input_name, const warn_fn& warn);

} // namespace yammo
