// velk run-time machinery: a per-thread cache of freed node memory. Evaluation makes
// and drops small nodes at a high rate (every literal, reference and result),
// and keeping their memory on a free list per size is much cheaper than the
// general allocator. Instrumented builds (runtime/build_kind.h) use the
// general allocator, so that the sanitizers still see every allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "runtime/build_kind.h"

namespace velk::node_pool {

// What the calling thread may still take from the system for nodes, tables
// and frames (SIZE_MAX: no limit). Memory is counted when the pool takes it,
// not when a node reuses it, so the count costs nothing on the fast path.
extern thread_local constinit std::size_t bytes_left;
extern thread_local constinit bool over_budget;
// Past the limit: trips the stack guard, so that the run stops as it does
// when the stack runs out, by ordinary returns. The memory is still given:
// what runs until the next check needs it.
void exceed_budget() noexcept;
// Counts `size` bytes against the limit.
inline void charge(std::size_t size) noexcept {
    if (size > bytes_left) [[unlikely]] {
        exceed_budget();
        return;
    }
    if (bytes_left != SIZE_MAX) bytes_left -= size;
}
inline void credit(std::size_t size) noexcept {
    if (bytes_left != SIZE_MAX) bytes_left += size;
}

// Limits what the calling thread takes for as long as this object lives.
class budget {
public:
    explicit budget(std::size_t limit) : previous_(bytes_left) {
        bytes_left = limit;
        over_budget = false;
    }
    ~budget() { bytes_left = previous_; }
    // Whether the thread went past the limit while this budget lived.
    static bool exceeded() { return over_budget; }
    budget(const budget&) = delete;
    budget& operator=(const budget&) = delete;

private:
    std::size_t previous_;
};

#if VELK_INSTRUMENTED
inline void* allocate(std::size_t size) {
    charge(size);
    return ::operator new(size);
}
inline void release(void* memory, std::size_t size) noexcept {
    credit(size);
    ::operator delete(memory);
}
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
// Whether the calling thread will empty its cache when it ends.
extern thread_local constinit bool emptied_at_exit;
void arrange_emptying_at_exit() noexcept;
// Makes sure the cache is emptied when the thread ends (a thread may free
// nodes that another thread made).
inline void empty_at_thread_exit() noexcept {
    if (!emptied_at_exit) [[unlikely]]
        arrange_emptying_at_exit();
}

inline void* allocate(std::size_t size) {
    const std::size_t index = (size - 1) / granule;
    if (index < size_classes) {
        if (free_block* block = cache_heads[index]) {
            cache_heads[index] = block->next;
            return block;
        }
        return allocate_fresh((index + 1) * granule);
    }
    charge(size);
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
    credit(size);
    ::operator delete(memory);
}
#endif

}  // namespace velk::node_pool
