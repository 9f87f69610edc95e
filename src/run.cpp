#include "run.h"

#include <ostream>

#include "analysis/pitch_classes.h"
#include "analysis/segmentation.h"

void perform_phases(run_objects& run, const run_request& request, std::ostream& out) {
    (void)request;
    locate_words(run.input, run.window, run.position, run.words, out);
    locate_pauses(run.input, run.window, run.position, run.pauses, out);
    sort_pauses(run.pauses, run.enough_pauses, out);
    measure_words(run.input, run.window, run.words, out);
    assign_classes(run.words);
    print_class_sequence(run.words, out);
}
