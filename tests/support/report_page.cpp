/*
 * Finds each lane's script block by plain text search and parses its body as JSON; a body that is
 * not valid JSON throws out of the call.
 */
#include "support/report_page.h"

namespace yammo {

std::vector<nlohmann::json> report_lanes(const std::string& page) {
    static const std::string open = "<script type=\"application/json\" class=\"lane-data\">";
    std::vector<nlohmann::json> lanes;
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        at += open.size();
        const std::size_t end = page.find("</script>", at);
        lanes.push_back(nlohmann::json::parse(page.substr(at, end - at)));
    }
    return lanes;
}

} // namespace yammo
