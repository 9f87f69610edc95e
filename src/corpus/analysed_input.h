#pragma once

#include <string>

#include "analysis/recording_analysis.h"

namespace yammo {

struct run_request;

// One recording of a corpus as its analysis left it, by its name.
struct analysed_input : recording_analysis {
    std::string name;
};

// Reads the recording `name` and analyses it as a run of its own would, with nothing printed: its
// warnings are kept in the result. An unreadable recording is a yammo_error naming it.
analysed_input analyse_input(const std::string& name, const run_request& request);

} // namespace yammo
