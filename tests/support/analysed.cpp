/*
 * Copies the sample into a fresh run_objects, analyses it there and returns the result.
 */
#include "support/analysed.h"

#include <sstream>

namespace yammo {

run_objects analysed(const sample& input, const run_request& request) {
    run_objects run;
    run.input = sample(input);
    std::ostringstream ignored;
    analyse_recording(run, request, ignored);
    return run;
}

} // namespace yammo
