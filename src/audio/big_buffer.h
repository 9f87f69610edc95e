#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace yammo {

// An allocator for channel buffers that may hold an hour of audio. Large blocks come straight from
// the kernel, aligned for transparent huge pages, so that filling them takes a page fault per 2 MiB
// rather than per 4 KiB. Elements are default-initialised: a buffer that is grown and then written
// is touched once, not zeroed first.
template <class T> class big_buffer_allocator {
  public:
    using value_type = T;

    big_buffer_allocator() = default;
    template <class U> big_buffer_allocator(const big_buffer_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < huge_threshold) {
            return std::allocator<T>().allocate(n);
        }
        return static_cast<T*>(map(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < huge_threshold) {
            std::allocator<T>().deallocate(p, n);
        } else {
            unmap(p, bytes);
        }
    }

    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U> bool operator==(const big_buffer_allocator<U>&) const noexcept { return true; }

  private:
    static constexpr std::size_t huge_threshold = std::size_t{8} << 20;
    static void* map(std::size_t bytes);
    static void unmap(void* p, std::size_t bytes) noexcept;

    template <class U> friend class big_buffer_allocator;
};

void* big_buffer_map(std::size_t bytes);
void big_buffer_unmap(void* p, std::size_t bytes) noexcept;

template <class T> void* big_buffer_allocator<T>::map(std::size_t bytes) {
    return big_buffer_map(bytes);
}
template <class T> void big_buffer_allocator<T>::unmap(void* p, std::size_t bytes) noexcept {
    big_buffer_unmap(p, bytes);
}

} // namespace yammo
