// velk run-time machinery: the per-thread cache of node memory gives everything back
// when its thread ends.
#include "runtime/node_pool.h"

#include "runtime/stack_guard.h"
#include "runtime/thread_exit.h"

namespace velk::node_pool {

thread_local constinit std::size_t bytes_left = SIZE_MAX;
thread_local constinit bool over_budget = false;
thread_local constinit bool caching = false;
thread_local constinit const char* stack_top = nullptr;

void exceed_budget() noexcept {
    over_budget = true;
    // With nothing left, a further charge of nonzero size trips the guard again, unless a credit
    // came between.
    bytes_left = 0;
    stack_guard::trip();
}

#if !VELK_INSTRUMENTED
thread_local free_block* cache_heads[size_classes] = {};

namespace {

void empty_cache(void*) {
    for (free_block*& head : cache_heads) {
        while (head) {
            // The link lies inside the block itself, so it is read before the block is freed.
            free_block* next = head->next;
            ::operator delete(head);
            head = next;
        }
    }
}

}  // namespace

thread_local constinit bool emptied_at_exit = false;

void arrange_emptying_at_exit() noexcept {
    static const thread_exit_hook hook(empty_cache);
    hook.arm(cache_heads);
    emptied_at_exit = true;
}

// `size` arrives rounded up to its class: for 20 bytes the index is 19 / 8 = 2, so 24 are charged
// and taken, and the block can later serve requests of 17 to 24.
void* allocate_fresh(std::size_t size) {
    empty_at_thread_exit();
    charge(size);
    return ::operator new(size);
}
#endif

}  // namespace velk::node_pool
