#include "platform/mapped_file.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

#include "error.h"

namespace yammo {

namespace {

// The mappings the fault handler knows, in fixed storage, since a signal handler may not allocate.
struct known_mapping {
    std::atomic<std::uintptr_t> from{0};
    std::atomic<std::uintptr_t> to{0};
    char line[1024];
    std::size_t line_length = 0;
};
constexpr int most_known = 16;
known_mapping known[most_known];
std::mutex registering;
struct sigaction before_fault {};
bool handler_installed = false;

extern "C" void on_bus_fault(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr);
    for (const known_mapping& m : known) {
        if (at >= m.from.load() && at < m.to.load()) {
            [[maybe_unused]] const ssize_t ignored = ::write(2, m.line, m.line_length);
            if (before_fault.sa_handler == SIG_DFL && (before_fault.sa_flags & SA_SIGINFO) == 0) {
                ::_exit(1); // as any other failed read ends, now that the line is out
            }
            break;
        }
    }
    // Whoever handled the fault before: a cleanup that removes an unfinished output, or a sanitizer.
    if ((before_fault.sa_flags & SA_SIGINFO) != 0 && before_fault.sa_sigaction != nullptr) {
        before_fault.sa_sigaction(sig, info, context);
        return;
    }
    ::sigaction(sig, &before_fault, nullptr);
}

int remember(std::uintptr_t from, std::uintptr_t to, const std::string& name) {
    const std::lock_guard lock(registering);
    if (!handler_installed) {
        struct sigaction mine {};
        mine.sa_sigaction = on_bus_fault;
        mine.sa_flags = SA_SIGINFO;
        sigemptyset(&mine.sa_mask);
        handler_installed = ::sigaction(SIGBUS, &mine, &before_fault) == 0;
    }
    for (int k = 0; k < most_known; ++k) {
        known_mapping& m = known[k];
        if (m.to.load() == 0) {
            const std::string line = "yammo: " + quoted_name(name) +
                                     ": cannot read: the file was cut short while it was being read\n";
            m.line_length = std::min(line.size(), sizeof m.line);
            std::memcpy(m.line, line.data(), m.line_length);
            m.from.store(from);
            m.to.store(to);
            return k;
        }
    }
    return -1; // more mappings than are watched: a fault in this one ends the process as faults do
}

} // namespace

mapped_file::mapped_file(std::uint8_t* start, std::size_t lead, std::size_t length, int slot)
    : start(start), lead(lead), length(length), slot(slot) {}

mapped_file::~mapped_file() {
    if (slot >= 0) {
        const std::lock_guard lock(registering);
        known[slot].to.store(0);
        known[slot].from.store(0);
    }
    ::munmap(start, lead + length);
}

std::shared_ptr<const mapped_file> map_read_only(int fd, std::uint64_t offset, std::size_t length,
                                                 const std::string& name) {
    if (length == 0) {
        return nullptr;
    }
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t aligned = offset / page * page;
    const auto lead = static_cast<std::size_t>(offset - aligned);
    void* p = ::mmap(nullptr, lead + length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(aligned));
    if (p == MAP_FAILED) {
        return nullptr;
    }
    // The analysis reads on from the start, pass after pass: read well ahead of it. From a cold cache this
    // halves the hour's run; in a warm one it changes nothing.
    ::madvise(p, lead + length, MADV_SEQUENTIAL);
    auto* start = static_cast<std::uint8_t*>(p);
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    const int slot = remember(from, from + lead + length, name);
    return std::shared_ptr<const mapped_file>(new mapped_file(start, lead, length, slot));
}

} // namespace yammo
