#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "analysis/levels.h"
#include "cli/typed_numbers.h"

namespace yammo {

// The checks of single option values: each turns a wrong value into the one line that says why.

// Past this a length is a slip of the keyboard, whatever the format: over 30 years.
constexpr double longest_output_seconds = 1e9;

// A whole number of milliseconds from 0 to `most`, or the reason it is not, naming `what` it is.
CLI::Validator milliseconds_check(const std::string& what, int most);

// A whole number of milliseconds from `least` to `most`, or 0 when `zero` (never) is allowed too.
CLI::Validator word_length_check(const std::string& what, int least, int most, bool zero);

// Any length, kept as `typed` for messages; whether it fits the output's format is found once the
// format is known.
CLI::Validator seconds_check(std::string& typed);

// A whole number from `least` to `most`, or the reason it is not, naming `what` it counts.
CLI::Validator whole_number_check(const std::string& what, int least, int most);

CLI::Validator seed_check();

// Any name but the empty one, which would leave the program to guess; `what` says what to give instead.
CLI::Validator name_check(const std::string& what);

// "auto", or a whole number from 1 to the loudest value: into `setting`, or the reason it is not.
std::string read_threshold(const std::string& value, threshold_setting& setting);

} // namespace yammo
