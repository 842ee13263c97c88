// velk run-time machinery: a per-thread cache of freed node memory. Evaluation makes
// and drops small nodes at a high rate (every literal, reference and result),
// and keeping their memory on a free list per size is much cheaper than the
// general allocator. Sanitizer builds use the general allocator, so that
// they still see every allocation.
#pragma once

#include <cstddef>
#include <new>

namespace velk::node_pool {

#if defined(__SANITIZE_ADDRESS__) || defined(VELK_FUZZING)
inline void* allocate(std::size_t size) { return ::operator new(size); }
inline void release(void* memory, std::size_t) noexcept { ::operator delete(memory); }
#else
inline constexpr std::size_t granule = 8;
inline constexpr std::size_t size_classes = 20;  // nodes of up to 160 bytes

struct free_block {
    free_block* next;
};

// Plain data, so that reaching it costs no initialisation check.
extern thread_local free_block* cache_heads[size_classes];

// Allocates fresh memory and makes sure the cache is emptied when the thread
// ends.
void* allocate_fresh(std::size_t size);
// Makes sure the cache is emptied when the thread ends (a thread may free
// nodes that another thread made).
void empty_at_thread_exit();

inline void* allocate(std::size_t size) {
    const std::size_t index = (size - 1) / granule;
    if (index < size_classes) {
        if (free_block* block = cache_heads[index]) {
            cache_heads[index] = block->next;
            return block;
        }
        return allocate_fresh((index + 1) * granule);
    }
    return ::operator new(size);
}

inline void release(void* memory, std::size_t size) noexcept {
    const std::size_t index = (size - 1) / granule;
    if (index < size_classes) {
        auto* block = static_cast<free_block*>(memory);
        if (!cache_heads[index]) empty_at_thread_exit();
        block->next = cache_heads[index];
        cache_heads[index] = block;
        return;
    }
    ::operator delete(memory);
}
#endif

// A standard allocator over the pool, for the small tables every call frame
// makes.
template <class T>
struct allocator {
    using value_type = T;
    allocator() = default;
    template <class U>
    allocator(const allocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(node_pool::allocate(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { node_pool::release(memory, count * sizeof(T)); }
    template <class U>
    bool operator==(const allocator<U>&) const noexcept { return true; }
};

}  // namespace velk::node_pool
