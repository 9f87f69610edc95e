#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace yammo {

// The data each lane of a report's page carries (its words and pauses, or the output's pieces), in the
// page's order, as the page's script reads it.
std::vector<nlohmann::json> report_lanes(const std::string& page);

} // namespace yammo
