#include "run.h"

#include <ostream>

void perform_phases(run_objects& run, const run_request& request, std::ostream& out) {
    (void)run;
    (void)request;
    (void)out;
}
