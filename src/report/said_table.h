#pragma once

#include <string>

#include "report/run_record.h"

namespace yammo {

// The takes that said the record's text, as the report's table: a row a word, with where its take lies
// and what it cost (target, join with the take before, total); empty when no text was said.
std::string said_table_html(const run_record& record);

} // namespace yammo
