#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace yammo {

// How much the recordings analysed at once may hold together: each holds its whole recording, decoded,
// while it is analysed, so that many long recordings at once could exhaust the machine. An analysis waits
// until what the others hold leaves room for its own; one alone always goes ahead.
//
//     memory_budget budget(memory_budget::half_of_available());
//     const std::uint64_t need = analysis_bytes(name);
//     budget.take(need); ...analyse... budget.give_back(need);
class memory_budget {
  public:
    explicit memory_budget(std::uint64_t bytes) : limit(bytes) {}

    void take(std::uint64_t bytes);
    void give_back(std::uint64_t bytes);

    // Half of the memory the system says is available; the most a 64-bit count holds when it does not say.
    static std::uint64_t half_of_available();

  private:
    std::uint64_t limit;
    std::uint64_t held = 0;
    std::mutex lock;
    std::condition_variable freed;
};

// What analysing the recording `name` is likely to hold at its peak: its pairs at 44100, as its header
// gives them, and the analysis' own buffers beside them.
std::uint64_t analysis_bytes(const std::string& name);

} // namespace yammo
