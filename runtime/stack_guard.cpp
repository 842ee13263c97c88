// velk run-time machinery: the per-thread stack limit.
#include "runtime/stack_guard.h"

#include <pthread.h>

#include <cstdint>

namespace velk::stack_guard {

thread_local constinit thread_state state;

bool trip() {
    state.tripped = true;
    state.limit.store(above_every_address, std::memory_order_relaxed);
    return true;
}

namespace {
void start_guarding(const char* limit) {
    state.limit.store(limit, std::memory_order_relaxed);
    state.tripped = false;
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
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && size > 0)
        state.limit.store(static_cast<const char*>(lowest) + size / 4, std::memory_order_relaxed);
    pthread_attr_destroy(&attributes);
}

scope::~scope() {
    state.limit.store(previous_limit_, std::memory_order_relaxed);
    state.tripped = previous_tripped_;
#ifdef VELK_FUZZING
    state.steps_left = previous_steps_;
#endif
}

}  // namespace velk::stack_guard
