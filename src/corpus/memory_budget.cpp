#include "corpus/memory_budget.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include <sndfile.h>

#include "audio/sample_rate.h"
#include "platform/available_memory.h"

namespace yammo {

namespace {

// Measured on talk: a 10-minute recording's analysis peaks at 1.7 times its pairs' bytes.
constexpr double peak_per_pair_byte = 1.7;
constexpr std::uint64_t bytes_per_pair = 4;

// A file of unknown length claims SF_COUNT_MAX frames to libsndfile: as many bytes as there can be,
// rather than a count out of the type's range.
std::uint64_t at_most_all(double count) {
    return count < 0x1p64 ? static_cast<std::uint64_t>(count) : std::numeric_limits<std::uint64_t>::max();
}

} // namespace

void memory_budget::take(std::uint64_t bytes) {
    std::unique_lock<std::mutex> held_lock(lock);
    freed.wait(held_lock, [&] { return held == 0 || held + bytes <= limit; });
    held += bytes;
}

void memory_budget::give_back(std::uint64_t bytes) {
    {
        const std::lock_guard<std::mutex> held_lock(lock);
        held -= bytes;
    }
    freed.notify_all();
}

std::uint64_t memory_budget::half_of_available() {
    const std::uint64_t available = available_memory();
    return available == std::numeric_limits<std::uint64_t>::max() ? available : available / 2;
}

std::uint64_t analysis_bytes(const std::string& name) {
    SF_INFO info{};
    SNDFILE* file = sf_open(name.c_str(), SFM_READ, &info);
    std::uint64_t pairs = 0;
    if (file != nullptr && info.samplerate > 0 && info.frames > 0) {
        pairs = at_most_all(static_cast<double>(info.frames) * SAMPLE_RATE / info.samplerate);
    } else {
        // A file only the program's own reader takes: as many pairs as it has 16-bit stereo frames' bytes.
        std::error_code ec;
        pairs = std::filesystem::file_size(name, ec) / bytes_per_pair;
    }
    if (file != nullptr) {
        sf_close(file);
    }
    return at_most_all(static_cast<double>(pairs) * bytes_per_pair * peak_per_pair_byte);
}

} // namespace yammo
