// velk run-time machinery: the per-thread stack limit.
#include "runtime/stack_guard.h"

#include <pthread.h>

#include <cstdint>

namespace velk::stack_guard {

thread_local constinit thread_state state;

bool trip() {
    const bool first = !state.tripped;
    state.tripped = true;
    state.limit.store(above_every_address, std::memory_order_relaxed);
    if (first && state.observer) state.observer->guard_tripped();
    return true;
}

bool trip_at_stack_check(const char* position) {
    // The limit the check passed is the memory's bound, not the reserve's,
    // when the position is still above the reserve's limit (and no stop
    // raised it above every address).
    if (!state.tripped)
        state.stopped_by_memory =
            state.limit.load(std::memory_order_relaxed) != above_every_address && position >= state.reserve_limit;
    return trip();
}

void bound_by_memory(const char* top, std::size_t bytes) noexcept {
    const char* floor = state.reserve_limit;
    if (!floor || !top || top <= floor) return;
    const char* wanted = bytes >= static_cast<std::size_t>(top - floor) ? floor : top - bytes;
    const char* current = state.limit.load(std::memory_order_relaxed);
    // A stop (above every address) is never undone: the exchange fails if
    // one lands in between, and the loop then sees it.
    while (current != above_every_address && current != wanted &&
           !state.limit.compare_exchange_weak(current, wanted, std::memory_order_relaxed)) {}
}

namespace {
void start_guarding(const char* limit) {
    state.limit.store(limit, std::memory_order_relaxed);
    state.reserve_limit = limit;
    state.tripped = false;
    state.stopped_by_memory = false;
#ifdef VELK_FUZZING
    state.steps_left = thread_state{}.steps_left;
#endif
}
}  // namespace

scope::scope(const char* lowest_address, std::size_t reserve)
    : previous_limit_(state.limit.load(std::memory_order_relaxed)), previous_tripped_(state.tripped) {
#ifdef VELK_FUZZING
    previous_steps_ = state.steps_left;
#endif
    start_guarding(lowest_address + reserve);
}

scope::scope() : previous_limit_(state.limit.load(std::memory_order_relaxed)), previous_tripped_(state.tripped) {
#ifdef VELK_FUZZING
    previous_steps_ = state.steps_left;
#endif
    start_guarding(nullptr);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && size > 0) {
        state.reserve_limit = static_cast<const char*>(lowest) + size / 4;
        state.limit.store(state.reserve_limit, std::memory_order_relaxed);
    }
    pthread_attr_destroy(&attributes);
}

scope::~scope() {
    state.limit.store(previous_limit_, std::memory_order_relaxed);
    state.tripped = previous_tripped_;
    state.reserve_limit = previous_reserve_limit_;
    state.stopped_by_memory = previous_stopped_by_memory_;
#ifdef VELK_FUZZING
    state.steps_left = previous_steps_;
#endif
}

}  // namespace velk::stack_guard
