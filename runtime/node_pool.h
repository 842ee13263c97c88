// velk run-time machinery: a per-thread cache of freed node memory. Evaluation makes
// and drops small nodes at a high rate (every literal, reference and result),
// and keeping their memory on a free list per size is much cheaper than the
// general allocator. Instrumented builds (runtime/build_kind.h) use the
// general allocator, so that the sanitizers still see every allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "runtime/build_kind.h"
#include "runtime/stack_guard.h"

namespace velk::node_pool {

// What the calling thread may still take from the system for nodes, tables
// and frames (SIZE_MAX: no limit). Memory is counted when the pool takes it,
// not when a node reuses it, so the count costs nothing on the fast path.
extern thread_local constinit std::size_t bytes_left;
extern thread_local constinit bool over_budget;
// Whether memory freed on the calling thread is kept for reuse: only while a
// budget lives, that is on a run's own thread during the run. Load-bearing:
// elsewhere (a host's thread destroying an interpreter or dropping values)
// it goes back to the general allocator at once, where any thread can reuse
// it; kept in that thread's cache it would only be reused by that thread's
// next run, and runs happen on threads of their own.
extern thread_local constinit bool caching;
// Where the stack stood when the calling thread's budget began, or null: the
// stack in use below it counts against the budget too.
extern thread_local constinit const char* stack_top;
// How many bytes of stack count as one byte of the budget. Instrumented
// builds make every native frame several times larger than a release build
// does, so that the same script stops at the same depth they count a
// quarter of it.
inline constexpr std::size_t stack_bytes_per_budget_byte = VELK_INSTRUMENTED ? 4 : 1;
// Whether a budget of `limit` bytes counts the stack in use as well: when it
// is smaller than the stack the guard allows (counted as below). A budget as
// large leaves the stack to the guard alone, so that a runaway recursion
// under the default limits still ends with a stack overflow.
inline bool counts_stack(std::size_t limit) noexcept {
    const char* here = stack_guard::current_position();
    const char* floor = stack_guard::state.reserve_limit;
    if (limit == SIZE_MAX || !floor || here <= floor) return false;
    return limit < static_cast<std::size_t>(here - floor) / stack_bytes_per_budget_byte;
}
// Whatever the budget has left, the stack may still take.
inline void bound_stack() noexcept {
    if (!stack_top) return;
    const std::size_t allowance =
        bytes_left > SIZE_MAX / stack_bytes_per_budget_byte ? SIZE_MAX : bytes_left * stack_bytes_per_budget_byte;
    stack_guard::bound_by_memory(stack_top, allowance);
}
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
    if (bytes_left == SIZE_MAX) return;
    bytes_left -= size;
    bound_stack();
}
inline void credit(std::size_t size) noexcept {
    if (bytes_left == SIZE_MAX) return;
    bytes_left += size;
    bound_stack();
}

// Limits what the calling thread takes for as long as this object lives.
class budget {
public:
    explicit budget(std::size_t limit)
        : previous_(bytes_left), previous_caching_(caching), previous_stack_top_(stack_top) {
        bytes_left = limit;
        over_budget = false;
        caching = true;
        stack_top = counts_stack(limit) ? stack_guard::current_position() : nullptr;
        bound_stack();
    }
    ~budget() {
        bytes_left = previous_;
        caching = previous_caching_;
        stack_top = previous_stack_top_;
    }
    // Whether the thread went past the limit while this budget lived: its
    // memory, or the stack the budget left for the stack.
    static bool exceeded() { return over_budget || stack_guard::stopped_by_memory(); }
    budget(const budget&) = delete;
    budget& operator=(const budget&) = delete;

private:
    std::size_t previous_;
    bool previous_caching_;
    const char* previous_stack_top_;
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
    if (index < size_classes && caching) {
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

// A standard allocator over the pool, for the lists of the parsed tree and
// of the resolver, so that the memory limit counts them as it counts the
// nodes.
template <class T>
struct allocator {
    using value_type = T;
    allocator() = default;
    template <class U>
    allocator(const allocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(node_pool::allocate(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { node_pool::release(memory, count * sizeof(T)); }
    template <class U>
    bool operator==(const allocator<U>&) const noexcept {
        return true;
    }
};

// A vector over the pool: for every list the parsed tree and the resolver
// keep, and the work lists of deletion, copying and lookups, so that the
// memory limit counts them as it counts the nodes (a call of a million
// arguments is a list of a million in each).
template <class T>
using vector = std::vector<T, allocator<T>>;

}  // namespace velk::node_pool
