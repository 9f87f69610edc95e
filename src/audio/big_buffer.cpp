/*
 * Gives out large zero-filled memory blocks straight from the kernel, starting on a huge-page
 * boundary and a whole number of huge pages long.
 */
#include "audio/big_buffer.h"

#include <cstdint>

#include <sys/mman.h>

namespace yammo {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t round_up(std::size_t bytes) {
    return (bytes + huge_page - 1) / huge_page * huge_page;
}

} // namespace

void* big_buffer_map(std::size_t bytes) {
    const std::size_t length = round_up(bytes);
    // Map one huge page more than needed and trim, so that the block starts on a huge-page boundary.
    void* raw = mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // With raw at 3 MiB and a length of 8 MiB, aligned is 4 MiB: 1 MiB is trimmed in front and,
    // from 12 to 13 MiB, 1 MiB behind.
    const std::uintptr_t aligned = (start + huge_page - 1) / huge_page * huge_page;
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const std::uintptr_t end = aligned + length;
    const std::uintptr_t raw_end = start + length + huge_page;
    if (raw_end > end) {
        munmap(reinterpret_cast<void*>(end), raw_end - end);
    }
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void big_buffer_unmap(void* p, std::size_t bytes) noexcept {
    // Rounds as the mapping did, so bytes must be the size that was asked for there.
    munmap(p, round_up(bytes));
}

} // namespace yammo
