/*
 * Looks through the keys of /proc/meminfo, skipping the rest of each line, and turns the matching
 * figure from kB into bytes.
 */
#include "platform/available_memory.h"

#include <fstream>
#include <limits>
#include <string>

namespace yammo {

std::uint64_t available_memory() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    for (std::uint64_t kb = 0; info >> key >> kb;) {
        if (key == "MemAvailable:") {
            return kb * 1024;
        }
        info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return std::numeric_limits<std::uint64_t>::max();
}

} // namespace yammo
