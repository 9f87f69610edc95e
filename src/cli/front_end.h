#pragma once

#include <exception>
#include <functional>

#include "synthesis/generation.h"

namespace yammo {

// What the dialogue and batch mode share at their ends: standard output watched for an unfinished
// line, one way to report a failure, and a check that the transcript really was written.

// Once, at the start: standard output passes through a watch from then on.
void watch_standard_output();

// "yammo: " and the failure on standard error, on a line of its own even after a progress message
// that a line end would have finished.
void report_failure(const std::exception& e);

// Flushes standard output; false, with a message on standard error, when any of it could not be
// written (a transcript sent to a full disk). A pipe whose reader has gone is only warned about.
bool standard_output_written();

// Runs `job`; a failure in it becomes one line on standard error (see report_failure). Returns the exit
// status: 0, or 1 after a failure.
int reporting_failure(const std::function<void()>& job);

} // namespace yammo
